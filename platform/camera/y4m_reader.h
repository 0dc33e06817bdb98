// Reading YUV4MPEG2 (.y4m) video files for the file camera: the stream header, then one 4:2:0
// picture after each FRAME line, converted to 24-bit BGR. Pure stream parsing, no threads.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace jov::camera {

struct Y4mFormat {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t rateNumerator = 30;  // frames per second as a fraction; 30:1 when not given
    uint32_t rateDenominator = 1;
    bool operator==(const Y4mFormat&) const = default;
};

// The header line without its newline ("YUV4MPEG2 W352 H288 F30000:1001 C420jpeg ...").
// Nothing for another signature, a missing or unusable size (16 to 4096 each), or a colour
// space other than 4:2:0.
std::optional<Y4mFormat> parseY4mHeader(std::string_view line);

// 4:2:0 planar (Y, then U and V at half size) to BGR, BT.601 studio range.
void i420ToBgr(std::span<const uint8_t> planes, int32_t width, int32_t height,
               std::span<uint8_t> bgr);

class Y4mReader {
  public:
    // Reads the header; false when the stream is not a usable Y4M stream.
    bool open(std::istream& in);
    const Y4mFormat& format() const { return format_; }
    // Reads the next picture into `bgr` (width * height * 3 bytes); false at the end of the
    // stream or on a damaged frame.
    bool readFrame(std::istream& in, std::vector<uint8_t>& bgr);

  private:
    Y4mFormat format_;
    std::vector<uint8_t> planes_;
};

}  // namespace jov::camera
