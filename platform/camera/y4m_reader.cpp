// YUV4MPEG2 parsing and 4:2:0 to BGR conversion.
#include "y4m_reader.h"

#include <algorithm>
#include <string>

namespace jov::camera {
namespace {

// Bounds every header and FRAME line, so a stream without newlines cannot grow a line without end.
constexpr size_t kLongestLine = 1024;

// At most nine digits keep the value under 1,000,000,000, well inside uint32_t; empty text, a sign
// or any other character gives nothing.
std::optional<uint32_t> number(std::string_view text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value;
}

// One line up to '\n' (not kept); false when none ends within the limit.
bool readLine(std::istream& in, std::string& line) {
    line.clear();
    char c;
    while (in.get(c)) {
        if (c == '\n') return true;
        // A line of 1024 characters followed by anything but '\n' fails, and so does reaching the
        // end of the stream before a newline.
        if (line.size() == kLongestLine) return false;
        line.push_back(c);
    }
    return false;
}

uint8_t clampByte(int32_t v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

}  // namespace

// Tokens are split on spaces and chosen by their first letter; a missing W or H leaves 0, which
// the size check refuses.
std::optional<Y4mFormat> parseY4mHeader(std::string_view line) {
    constexpr std::string_view kSignature = "YUV4MPEG2";
    if (!line.starts_with(kSignature)) return std::nullopt;
    line.remove_prefix(kSignature.size());
    Y4mFormat format;
    while (!line.empty()) {
        if (line.front() == ' ') {
            line.remove_prefix(1);
            continue;
        }
        const size_t end = std::min(line.find(' '), line.size());
        const std::string_view token = line.substr(0, end);
        line.remove_prefix(end);
        const std::string_view value = token.substr(1);
        switch (token.front()) {
            case 'W': {
                auto w = number(value);
                if (!w) return std::nullopt;
                format.width = static_cast<int32_t>(*w);
                break;
            }
            case 'H': {
                auto h = number(value);
                if (!h) return std::nullopt;
                format.height = static_cast<int32_t>(*h);
                break;
            }
            // F30000:1001 gives 30000/1001, about 29.97 frames a second; a zero on either side is
            // refused.
            case 'F': {
                const size_t colon = value.find(':');
                if (colon == std::string_view::npos) return std::nullopt;
                auto n = number(value.substr(0, colon));
                auto d = number(value.substr(colon + 1));
                if (!n || !d || *n == 0 || *d == 0) return std::nullopt;
                format.rateNumerator = *n;
                format.rateDenominator = *d;
                break;
            }
            case 'C':
                // C420jpeg, C420paldv and C420mpeg2 all pass; C422 or C444 do not.
                if (!value.starts_with("420")) return std::nullopt;
                break;
            default:  // interlacing, aspect, comments: nothing the camera needs
                break;
        }
    }
    // Even sizes make the half-size chroma planes exact.
    if (format.width < 16 || format.height < 16 || format.width > 4096 || format.height > 4096 ||
        format.width % 2 || format.height % 2) {
        return std::nullopt;
    }
    return format;
}

void i420ToBgr(std::span<const uint8_t> planes, int32_t width, int32_t height,
               std::span<uint8_t> bgr) {
    const size_t lumaBytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t chromaBytes = lumaBytes / 4;
    // Either span too small leaves bgr untouched.
    if (planes.size() < lumaBytes + 2 * chromaBytes || bgr.size() < lumaBytes * 3) return;
    const uint8_t* luma = planes.data();
    const uint8_t* u = luma + lumaBytes;
    const uint8_t* v = u + chromaBytes;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Each 2 x 2 block shares a chroma sample: at width 352, pixel x 5, y 3 reads sample 1
            // * 176 + 2 = 178.
            const size_t chroma = static_cast<size_t>(y / 2) * static_cast<size_t>(width / 2) +
                                  static_cast<size_t>(x / 2);
            // Coefficients are the BT.601 factors times 256, and adding 128 before shifting by 8
            // rounds. Y 235 with U and V at 128 gives c = 65262 and (65262 + 128) >> 8 = 255 in
            // every channel; Y 16 gives 0.
            const int32_t c = 298 * (luma[static_cast<size_t>(y) * width + x] - 16);
            const int32_t d = u[chroma] - 128;
            const int32_t e = v[chroma] - 128;
            uint8_t* pixel = bgr.data() + (static_cast<size_t>(y) * width + x) * 3;
            // Bytes go in blue, green, red order.
            pixel[0] = clampByte((c + 516 * d + 128) >> 8);
            pixel[1] = clampByte((c - 100 * d - 208 * e + 128) >> 8);
            pixel[2] = clampByte((c + 409 * e + 128) >> 8);
        }
    }
}

bool Y4mReader::open(std::istream& in) {
    std::string line;
    if (!readLine(in, line)) return false;
    auto format = parseY4mHeader(line);
    if (!format) return false;
    format_ = *format;
    // At 352 x 288 this is 101376 luma bytes plus 50688 for both chroma planes, 152064 in all.
    const size_t luma = static_cast<size_t>(format_.width) * static_cast<size_t>(format_.height);
    planes_.resize(luma + luma / 2);
    return true;
}

bool Y4mReader::readFrame(std::istream& in, std::vector<uint8_t>& bgr) {
    // Empty planes mean open never succeeded.
    if (planes_.empty()) return false;
    std::string line;
    // Only the FRAME prefix is checked, so frame parameters after it are ignored.
    if (!readLine(in, line) || !line.starts_with("FRAME")) return false;
    // A short read in a truncated file returns false and leaves bgr as it was.
    if (!in.read(reinterpret_cast<char*>(planes_.data()),
                 static_cast<std::streamsize>(planes_.size()))) {
        return false;
    }
    bgr.resize(static_cast<size_t>(format_.width) * static_cast<size_t>(format_.height) * 3);
    i420ToBgr(planes_, format_.width, format_.height, bgr);
    return true;
}

}  // namespace jov::camera
