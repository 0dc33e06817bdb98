// Test pattern drawing and reading; layout in test_pattern.h.
#include "test_pattern.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace jov::camera {
namespace {

// The band holds 5 rows of 16 blocks: frame number (high, low half), capture time (high, low
// half) and a check row, the bitwise complement of the two low halves' exclusive or.
constexpr int kColumns = 16;
// kRows must match the five words that bandWords returns.
constexpr int kRows = 5;

// Splits the stamp into four 16-bit halves, plus a check word that is the complement of the
// exclusive or of all four halves. Example: frame 1, time 33 gives halves 0, 1, 0, 33; their
// exclusive or is 32, so the check is 0xFFDF.
std::array<uint16_t, kRows> bandWords(PatternStamp stamp) {
    const auto frameHigh = static_cast<uint16_t>(stamp.frameNumber >> 16);
    const auto frameLow = static_cast<uint16_t>(stamp.frameNumber);
    const auto timeHigh = static_cast<uint16_t>(stamp.captureMs >> 16);
    const auto timeLow = static_cast<uint16_t>(stamp.captureMs);
    const auto check = static_cast<uint16_t>(~(frameLow ^ timeLow ^ frameHigh ^ timeHigh));
    return {frameHigh, frameLow, timeHigh, timeLow, check};
}

// Each block row is a 24th of the picture height, but never less than 2: height 144 gives 6 (a
// band of 30 rows), height 20 gives 2.
int32_t blockHeight(int32_t height) {
    return std::max(2, height / 24);
}

// A triangle wave 0..255..0 with period 512: smooth everywhere, so it compresses well.
uint8_t triangle(int32_t v) {
    // The double modulo keeps negative inputs in 0..511. For example, v = -1 gives t = 511 and
    // output 0, and v = 300 gives 211.
    const int32_t t = ((v % 512) + 512) % 512;
    return static_cast<uint8_t>(t < 256 ? t : 511 - t);
}

}  // namespace

int32_t patternBandHeight(int32_t height) {
    return blockHeight(height) * kRows;
}

// Draws nothing when a dimension is not positive or the buffer is shorter than width * height * 3.
void drawTestPattern(std::span<uint8_t> bgr, int32_t width, int32_t height, PatternStamp stamp) {
    if (width <= 0 || height <= 0 ||
        bgr.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
        return;
    }
    // Taking the frame number modulo 100000 keeps n, and products such as n * 6, well inside
    // int32_t. The motion therefore repeats every 100000 frames.
    const int32_t n = static_cast<int32_t>(stamp.frameNumber % 100000);
    const int32_t band = patternBandHeight(height);
    // The square's side is a sixth of the smaller dimension (at least 8), and its travel is kept
    // at 1 or more so the scaling below never collapses.
    const int32_t square = std::max(8, std::min(width, height) / 6);
    const int32_t travelX = std::max(1, width - square);
    const int32_t travelY = std::max(1, height - band - square);
    // Example at 176x144, frame 0: square 24, band 30, travelX 152, travelY 90. That gives squareX
    // 0 and squareY 30 + 90 * 90 / 256 = 61, below the band.
    const int32_t squareX = triangle(n * 6) * travelX / 256;
    const int32_t squareY = band + triangle(n * 4 + 90) * travelY / 256;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bgr.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* pixel = row + static_cast<size_t>(x) * 3;
            const bool inSquare =
                x >= squareX && x < squareX + square && y >= squareY && y < squareY + square;
            // Bytes are in B, G, R order, so the square is mostly red.
            if (inSquare) {
                pixel[0] = 40;
                pixel[1] = 60;
                pixel[2] = 220;
            } else {
                // Each channel's phase moves with n, so consecutive frames differ everywhere.
                pixel[0] = triangle(x * 2 + n * 3);
                pixel[1] = triangle(y * 2 + n * 2);
                pixel[2] = triangle(x + y + 128);
            }
        }
    }
    // The band is drawn last and overwrites the background's top rows. Bit 15 of each word is the
    // leftmost column.
    const auto words = bandWords(stamp);
    const int32_t blockH = blockHeight(height);
    for (int32_t r = 0; r < kRows; ++r) {
        for (int32_t c = 0; c < kColumns; ++c) {
            const bool one = (words[static_cast<size_t>(r)] >> (15 - c)) & 1;
            const uint8_t value = one ? 255 : 0;
            // Integer division spreads any remainder across the columns and makes the last one end
            // exactly at width: at width 33, column 0 is x 0..1 and column 15 is x 30..32.
            const int32_t x0 = c * width / kColumns;
            const int32_t x1 = (c + 1) * width / kColumns;
            for (int32_t y = r * blockH; y < (r + 1) * blockH; ++y) {
                uint8_t* row = bgr.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
                std::fill(row + static_cast<size_t>(x0) * 3, row + static_cast<size_t>(x1) * 3,
                          value);
            }
        }
    }
}

// Below 16 columns or 10 rows (the smallest band), or with a short buffer, there is no band to
// read.
std::optional<PatternStamp> readTestPattern(std::span<const uint8_t> bgr, int32_t width,
                                            int32_t height) {
    if (width < kColumns || height < 2 * kRows ||
        bgr.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
        return std::nullopt;
    }
    const int32_t blockH = blockHeight(height);
    std::array<uint16_t, kRows> words{};
    for (int32_t r = 0; r < kRows; ++r) {
        uint16_t word = 0;
        for (int32_t c = 0; c < kColumns; ++c) {
            // Average the middle of the block, away from edges that compression blurs.
            const int32_t x0 = c * width / kColumns;
            const int32_t x1 = (c + 1) * width / kColumns;
            // Samples the central half of each block, at least one pixel each way. Example: at
            // width 176 a block spans x 0..10, so x 2..8 are averaged.
            const int32_t cx0 = x0 + (x1 - x0) / 4, cx1 = std::max(cx0 + 1, x1 - (x1 - x0) / 4);
            const int32_t cy0 = r * blockH + blockH / 4;
            const int32_t cy1 = std::max(cy0 + 1, (r + 1) * blockH - blockH / 4);
            uint32_t sum = 0, count = 0;
            for (int32_t y = cy0; y < cy1; ++y) {
                for (int32_t x = cx0; x < cx1; ++x) {
                    const uint8_t* p =
                        bgr.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) +
                                      static_cast<size_t>(x)) *
                                         3;
                    sum += p[0] + p[1] + p[2];
                    count += 3;
                }
            }
            // A bit is 1 when the mean over all three channels of the sampled area exceeds 128.
            // Shifting left puts the first column in bit 15, as drawTestPattern does.
            word = static_cast<uint16_t>((word << 1) | (sum > 128 * count ? 1 : 0));
        }
        words[static_cast<size_t>(r)] = word;
    }
    PatternStamp stamp{(static_cast<uint32_t>(words[0]) << 16) | words[1],
                       (static_cast<uint32_t>(words[2]) << 16) | words[3]};
    // Recomputes the check from the four words read and compares it with the fifth row. A flat
    // grey picture reads as all zeros, whose check 0xFFFF does not match, so it gives nothing.
    if (bandWords(stamp)[4] != words[4]) return std::nullopt;
    return stamp;
}

}  // namespace jov::camera
