// Test pictures drawn with QPainter (the offscreen and xcb platforms draw them alike).
#include "test_pictures.h"

#include <QFont>
#include <QPainter>

#include <random>
#include <vector>

#include "platform/testing/picture_quality.h"

namespace jov::scrgrab::testing {

namespace {

// Converts to BGR888, then copies only `width * 3` bytes of each scan line. This drops the padding
// QImage adds to round every line up to a multiple of four bytes. For example, at width 15 that is
// 45 sample bytes out of a 48-byte line. Two images of one size then give vectors that line up
// sample for sample.
std::vector<uint8_t> packedBgr(const QImage& image) {
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    std::vector<uint8_t> out;
    out.reserve(size_t(bgr.width()) * bgr.height() * 3);
    for (int y = 0; y < bgr.height(); ++y) {
        const uint8_t* row = bgr.constScanLine(y);
        out.insert(out.end(), row, row + size_t(bgr.width()) * 3);
    }
    return out;
}

}  // namespace

// Because the generator below has a fixed seed, every call at one size draws the same words in the
// same places. Only `number`, in the orange block, differs from call to call.
QImage textPicture(int width, int height, int number) {
    QImage image(width, height, QImage::Format_BGR888);
    image.fill(QColor(236, 240, 244));
    QPainter painter(&image);
    painter.fillRect(0, 0, width, 28, QColor(40, 70, 120));
    painter.setPen(Qt::white);
    painter.drawText(10, 19, QStringLiteral("Quarterly report - meeting notes"));
    QFont small = painter.font();
    small.setPixelSize(12);
    painter.setFont(small);
    painter.setPen(QColor(20, 20, 20));
    std::mt19937 rng(11);
    const char* words[] = {"budget", "screen", "members", "agenda", "review",  "latency",
                           "7200",   "plan",   "notes",   "figure", "sharing", "text"};
    // Lines are 16 pixels apart, starting at a baseline of 48. A line is drawn only while its
    // baseline plus 14 stays inside the picture.
    for (int y = 48; y + 14 < height; y += 16) {
        QString line;
        // Each line takes whole words until it holds at least width/8 characters, e.g. 160
        // characters for a width of 1280.
        while (line.size() < width / 8) {
            line += QString::fromLatin1(words[rng() % std::size(words)]) + QLatin1Char(' ');
        }
        painter.drawText(12, y, line);
    }
    painter.fillRect(width * 2 / 3, height / 3, width / 4, height / 3, QColor(210, 90, 40));
    QFont large = painter.font();
    // The number is an eighth of the height but never under 12 pixels: 720 gives 90 pixels, 60
    // gives 12.
    large.setPixelSize(std::max(12, height / 8));
    painter.setFont(large);
    painter.setPen(Qt::white);
    painter.drawText(QRect(width * 2 / 3, height / 3, width / 4, height / 3), Qt::AlignCenter,
                     QString::number(number));
    return image;
}

QImage noisePicture(int width, int height, uint32_t seed) {
    QImage image(width, height, QImage::Format_BGR888);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.scanLine(y);
        // Only the `width * 3` sample bytes of a line are written; the cast keeps the low 8 bits
        // of each 32-bit draw. The same seed always gives the same pixels.
        for (int x = 0; x < width * 3; ++x) row[x] = static_cast<uint8_t>(rng());
    }
    return image;
}

double psnrAgainst(const QImage& reference, const QImage& picture) {
    // Only a reference of a different size is scaled. Aspect is ignored, so the two byte vectors
    // always have equal length.
    const QImage scaled =
        reference.size() == picture.size()
            ? reference
            : reference.scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return jov::testing::psnr(packedBgr(scaled), packedBgr(picture));
}

}  // namespace jov::scrgrab::testing
