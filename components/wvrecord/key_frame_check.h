// Whether a frame that would begin a track really is what it claims: a key frame that decodes,
// on its own, into one picture of the size its format header gives. A member could send any
// bytes, and a track's codec data is taken from this frame; decoding it once is the only check
// that a player will be able to. Nothing is re-encoded or kept.
#pragma once

#include <cstdint>
#include <span>

#include "frame_inspection.h"

namespace jov::wvrecord {

bool keyFrameDecodes(std::span<const uint8_t> frame, PictureSize size);

}  // namespace jov::wvrecord
