// Turns the picture frames of one sharer's stream into BGR888 images. The decoder is opened at
// a key frame's size and only there: a picture before the first key frame, or of another size
// than the open decoder's, asks for a key frame instead of being decoded.
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>
#include <span>

#include "components/wvmp4/h264_decoder.h"

namespace jov::scrgrab {

class PictureDecoder {
  public:
    enum class Outcome {
        picture,  // `picture()` holds the new image
        needKey,  // nothing to show until a key frame comes
        damaged,  // not a picture frame this side takes: the stream is unusable
    };
    PictureDecoder();
    ~PictureDecoder();

    // One picture frame's payload.
    Outcome decode(std::span<const uint8_t> payload);
    const QImage& picture() const { return picture_; }

  private:
    std::unique_ptr<wvmp4::H264Decoder> decoder_;
    QImage picture_;
};

}  // namespace jov::scrgrab
