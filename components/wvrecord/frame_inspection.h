// Pure checks of what the engine hands over, all of which may have come from the network: the
// compressed format's bitmap header and the H.264 frame (Annex-B: NAL units after start
// codes). Nothing here trusts a length or a size it has not bounded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace jov::wvrecord {

constexpr uint32_t kH264Compression = 0x34363248;  // "H264", first character lowest
constexpr size_t kBitmapHeaderSize = 40;
constexpr int32_t kMaxPixels = 1920 * 1088;
constexpr size_t kMaxFrameBytes = 1 << 20;

struct PictureSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const PictureSize&) const = default;
};

// The picture size of an H.264 format header; nothing for another compression, a short
// header or a size outside 16 x 16 .. kMaxPixels.
std::optional<PictureSize> readFormatHeader(std::span<const uint8_t> header);

struct FrameContents {
    bool idr = false;  // holds an instantaneous decoder refresh slice: decoding may start here
    // The sequence and picture parameter sets it carries, each after a four-byte start code,
    // as a Matroska track's codec data wants them; empty when it lacks either.
    std::vector<uint8_t> parameterSets;
    // A frame to begin a track with: a refresh slice and the parameter sets to decode it.
    bool startsTrack() const { return idr && !parameterSets.empty(); }
};

// What the frame holds; nothing when it is not Annex-B H.264 (no start code, a NAL unit with
// its forbidden bit set, or no NAL unit at all).
std::optional<FrameContents> inspectFrame(std::span<const uint8_t> frame);

}  // namespace jov::wvrecord
