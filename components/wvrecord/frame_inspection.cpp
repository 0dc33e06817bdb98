// Bitmap header and Annex-B scanning.
#include "frame_inspection.h"

#include "platform/bytes/byte_order.h"

namespace jov::wvrecord {
namespace {

constexpr uint8_t kNalIdr = 5;
constexpr uint8_t kNalSps = 7;
constexpr uint8_t kNalPps = 8;
constexpr int32_t kMinSide = 16;

// The offset of the next start code (00 00 01) at or after `from`, or the end.
size_t nextStartCode(std::span<const uint8_t> data, size_t from) {
    for (size_t i = from; i + 3 <= data.size(); ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i;
    }
    return data.size();
}

void appendUnit(std::vector<uint8_t>& out, std::span<const uint8_t> unit) {
    const uint8_t startCode[] = {0, 0, 0, 1};
    out.insert(out.end(), startCode, startCode + 4);
    out.insert(out.end(), unit.begin(), unit.end());
}

}  // namespace

std::optional<PictureSize> readFormatHeader(std::span<const uint8_t> header) {
    if (header.size() < kBitmapHeaderSize || getLe32(header, 0) < kBitmapHeaderSize) {
        return std::nullopt;
    }
    if (getLe32(header, 16) != kH264Compression) return std::nullopt;
    const auto width = static_cast<int32_t>(getLe32(header, 4));
    auto height = static_cast<int64_t>(static_cast<int32_t>(getLe32(header, 8)));
    if (height < 0) height = -height;
    if (width < kMinSide || height < kMinSide ||
        static_cast<int64_t>(width) * height > kMaxPixels) {
        return std::nullopt;
    }
    return PictureSize{width, static_cast<int32_t>(height)};
}

std::optional<FrameContents> inspectFrame(std::span<const uint8_t> frame) {
    if (frame.size() > kMaxFrameBytes) return std::nullopt;
    size_t code = nextStartCode(frame, 0);
    if (code == frame.size()) return std::nullopt;
    FrameContents contents;
    std::span<const uint8_t> sps, pps;
    bool anyUnit = false;
    while (code < frame.size()) {
        const size_t start = code + 3;
        code = nextStartCode(frame, start);
        // Zero bytes before a start code belong to no unit (a four-byte start code's first).
        size_t end = code;
        while (end > start && frame[end - 1] == 0) --end;
        const auto unit = frame.subspan(start, end - start);
        if (unit.empty()) continue;
        if ((unit[0] & 0x80) != 0) return std::nullopt;
        anyUnit = true;
        switch (unit[0] & 0x1F) {
            case kNalIdr:
                contents.idr = true;
                break;
            // The first of each: a frame repeats nothing, and a second copy would only be
            // a peer's attempt to make the codec data large.
            case kNalSps:
                if (sps.empty()) sps = unit;
                break;
            case kNalPps:
                if (pps.empty()) pps = unit;
                break;
            default:
                break;
        }
    }
    if (!anyUnit) return std::nullopt;
    // A sequence parameter set holds at least profile, constraints, level and its id.
    if (sps.size() >= 4 && pps.size() >= 2) {
        appendUnit(contents.parameterSets, sps);
        appendUnit(contents.parameterSets, pps);
    }
    return contents;
}

}  // namespace jov::wvrecord
