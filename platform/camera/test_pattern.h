// The synthetic camera's picture: smooth moving colours and a moving square, with the frame
// number and the capture time written into a band at the top as black and white blocks that
// survive compression, so a receiver can read back which frame it shows and when it was taken.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace jov::camera {

struct PatternStamp {
    uint32_t frameNumber = 0;
    uint32_t captureMs = 0;
    bool operator==(const PatternStamp&) const = default;
};

// Height of the band of blocks at the top.
int32_t patternBandHeight(int32_t height);

// Draws frame `stamp` into `bgr` (width * height * 3 bytes, top row first, rows packed).
void drawTestPattern(std::span<uint8_t> bgr, int32_t width, int32_t height, PatternStamp stamp);

// Reads the stamp back from a picture of the pattern (also after lossy compression); nothing
// when the check block pattern does not match, which happens on pictures of something else.
std::optional<PatternStamp> readTestPattern(std::span<const uint8_t> bgr, int32_t width,
                                            int32_t height);

}  // namespace jov::camera
