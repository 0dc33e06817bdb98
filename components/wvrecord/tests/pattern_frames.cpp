// Pattern frames through the codec driver.
#include "pattern_frames.h"

#include <stdexcept>

#include "platform/bytes/byte_order.h"
#include "platform/camera/test_pattern.h"
#include "wvmp4.h"

namespace jov::wvrecord::testing {

std::array<uint8_t, 40> formatHeader(int32_t width, int32_t height, uint32_t compression) {
    std::array<uint8_t, 40> header{};
    // The fields are little-endian: header length 40, width, height, one plane, 24 bits per pixel,
    // the compression code, and the image size w*h*3, which is 76032 for 176x144. Negative sizes
    // keep their two's-complement bits, so they reach the reader unchanged.
    putLe32(header, 0, 40);
    putLe32(header, 4, static_cast<uint32_t>(width));
    putLe32(header, 8, static_cast<uint32_t>(height));
    putLe16(header, 12, 1);
    putLe16(header, 14, 24);
    putLe32(header, 16, compression);
    putLe32(header, 20, static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 3u);
    return header;
}

PatternEncoder::PatternEncoder(int32_t width, int32_t height, uint32_t keyEvery)
    : width_(width),
      height_(height),
      keyEvery_(keyEvery),
      compressor_(Wvmp4_OpenCompressor("vidc", "div4", width, height)),
      picture_(static_cast<size_t>(width * height * 3)) {
    // If the driver cannot be opened the constructor throws, so a test fails at once instead of
    // sending nothing.
    if (!compressor_) throw std::runtime_error("no compressor");
    Wvmp4Format format{};
    Wvmp4_GetCompressedFormat(compressor_, &format);
    // The header carries the compression code the driver reports, so it matches the frames that
    // next returns.
    format_ = formatHeader(width, height, format.compression);
}

PatternEncoder::~PatternEncoder() {
    Wvmp4_CloseCompressor(compressor_);
}

EncodedFrame PatternEncoder::next() {
    // The sequence restarts before frames 1, keyEvery+1, 2*keyEvery+1 and so on. Whether a frame
    // is a key frame is read from the driver's flag, not assumed.
    if (number_ % keyEvery_ == 0) {
        Wvmp4_EndSequence(compressor_);
        if (Wvmp4_BeginSequence(compressor_) != 1) throw std::runtime_error("no sequence");
    }
    ++number_;
    camera::drawTestPattern(picture_, width_, height_, {number_, number_ * 66});
    EncodedFrame frame;
    frame.number = number_;
    // The buffer is sized to the driver's maximum, then cut to the length the driver reports.
    frame.data.resize(static_cast<size_t>(Wvmp4_MaxCompressedSize(compressor_)));
    int32_t length = 0;
    int key = 0;
    if (Wvmp4_Compress(compressor_, picture_.data(), width_ * 3, frame.data.data(),
                       static_cast<int32_t>(frame.data.size()), &length, &key) != 1) {
        throw std::runtime_error("compression failed");
    }
    frame.data.resize(static_cast<size_t>(length));
    frame.key = key == 1;
    return frame;
}

}  // namespace jov::wvrecord::testing
