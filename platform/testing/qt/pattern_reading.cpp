// Reading the synthetic camera's pattern back from a Qt picture.
#include "platform/testing/qt/pattern_reading.h"

#include <cstdint>
#include <vector>

#include "platform/testing/picture_quality.h"

namespace jov::testing {

std::optional<PatternReading> readPattern(const QImage& picture) {
    if (picture.isNull()) return std::nullopt;
    // Conversion to BGR888 gives three bytes per pixel whatever the source format was.
    const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
    const size_t row = static_cast<size_t>(bgr.width()) * 3;
    std::vector<uint8_t> shown;
    shown.reserve(row * static_cast<size_t>(bgr.height()));
    // A scan line can be padded past width*3 bytes, so each row is copied on its own to build a
    // tightly packed buffer for the pattern reader.
    for (int r = 0; r < bgr.height(); ++r) {
        shown.insert(shown.end(), bgr.constScanLine(r), bgr.constScanLine(r) + row);
    }
    const auto stamp = camera::readTestPattern(shown, bgr.width(), bgr.height());
    if (!stamp) return std::nullopt;
    // The camera's frame for the stamp just read is redrawn at the same size, so psnr compares it
    // with what was shown rather than returning 0 for differing sizes.
    std::vector<uint8_t> taken(shown.size());
    camera::drawTestPattern(taken, bgr.width(), bgr.height(), *stamp);
    return PatternReading{*stamp, psnr(taken, shown)};
}

}  // namespace jov::testing
