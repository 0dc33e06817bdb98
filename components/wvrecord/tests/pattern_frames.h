// Frames for the recorder's tests: the synthetic camera's pattern, numbered, compressed by the
// real codec driver, with a key frame every `keyEvery` frames; and the format header the video
// engine hands over with them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct Wvmp4Compressor;

namespace jov::wvrecord::testing {

struct EncodedFrame {
    std::vector<uint8_t> data;
    bool key = false;
    uint32_t number = 0;  // the pattern's frame number
};

class PatternEncoder {
  public:
    PatternEncoder(int32_t width, int32_t height, uint32_t keyEvery = 15);
    ~PatternEncoder();
    EncodedFrame next();
    // The 40-byte header of this encoder's compressed format.
    const std::array<uint8_t, 40>& format() const { return format_; }

  private:
    int32_t width_, height_;
    uint32_t keyEvery_;
    uint32_t number_ = 0;
    Wvmp4Compressor* compressor_;
    std::array<uint8_t, 40> format_{};
    std::vector<uint8_t> picture_;
};

// A 40-byte bitmap information header of a compressed format.
std::array<uint8_t, 40> formatHeader(int32_t width, int32_t height, uint32_t compression);

}  // namespace jov::wvrecord::testing
