// The skin painter: bitmaps resolved inside a skin's folder, plain-colour fallbacks, GBK status
// texts drawn as Unicode.
#include "paintkit/draw_if.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

#include "platform/text/gbk.h"

namespace paintkit {
namespace {

// Plain colours used where a skin bitmap is missing.
const QColor kFallbackBase(0x2e, 0x36, 0x40);
const QColor kFallbackFace(0xd5, 0xdb, 0xe2);
const QColor kFallbackFaceOn(0x8a, 0x9b, 0xad);
const QColor kFallbackEdge(0x5b, 0x67, 0x74);

const char* const kStatusFontFamily = "WenQuanYi Micro Hei";

// A name from a skin file may only name a file inside the skin's folder.
bool isPlainRelativeName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String("error") || QDir::isAbsolutePath(name)) {
        return false;
    }
    const QStringList parts = QString(name)
                                  .replace(QLatin1Char('\\'), QLatin1Char('/'))
                                  .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == QLatin1String("..")) {
            return false;
        }
    }
    return !parts.isEmpty();
}

// Left-aligned text keeps this distance from the box's left edge.
constexpr int kTextMargin = 2;

// The status font for a line `lineHeight` pixels high: its glyphs take about four fifths of the
// line, as a cell height counts the room above and below the glyphs.
QFont statusFont(int lineHeight) {
    QFont font(QString::fromLatin1(kStatusFontFamily));
    font.setPixelSize(std::max(1, (lineHeight * 4 + 2) / 5));
    return font;
}

}  // namespace

QColor colorFromColorref(uint32_t colorref) {
    return QColor(static_cast<int>(colorref & 0xFF), static_cast<int>((colorref >> 8) & 0xFF),
                  static_cast<int>((colorref >> 16) & 0xFF));
}

void drawStripImage(QPainter& painter, const QPixmap& strip, const SkinButton& button, int index) {
    const QRect target(button.left, button.top, button.width(), button.height());
    if (target.isEmpty()) {
        return;
    }
    const QRect source(button.imageX(index), button.sourceY, button.width(), button.height());
    if (!strip.isNull() && strip.rect().contains(source)) {
        painter.drawPixmap(target.topLeft(), strip, source);
        return;
    }
    painter.fillRect(target, index == 0 ? kFallbackFace : kFallbackFaceOn);
    painter.setPen(kFallbackEdge);
    painter.drawRect(target.adjusted(0, 0, -1, -1));
}

CDrawIF::CDrawIF(QString skinsRoot) : skinsRoot_(std::move(skinsRoot)) {}

CDrawIF::~CDrawIF() = default;

bool CDrawIF::Init(QPaintDevice* surface, const QString& skin, const QString& groundFile,
                   const QString& groundFileAgain, const QString& buttonFile) {
    surface_ = surface;
    background_ = LoadOurBitmap(skin, groundFile);
    if (background_.isNull() && groundFileAgain != groundFile) {
        background_ = LoadOurBitmap(skin, groundFileAgain);
    }
    buttonStrip_ = LoadOurBitmap(skin, buttonFile);
    return !background_.isNull() && !buttonStrip_.isNull();
}

QPixmap CDrawIF::LoadOurBitmap(const QString& skin, const QString& file) const {
    if (!isPlainRelativeName(skin) || !isPlainRelativeName(file)) {
        return {};
    }
    const QString path = QDir(skinsRoot_).filePath(skin + QLatin1Char('/') + file);
    if (!QFileInfo(path).isFile()) {
        return {};
    }
    return QPixmap(path);  // null when the file is not an image Qt can read
}

void CDrawIF::DrawBase(QPainter& painter, int width, int height, int /*mode*/) const {
    const QRect area(0, 0, width, height);
    if (background_.isNull() || background_.width() < width || background_.height() < height) {
        painter.fillRect(area, kFallbackBase);
    }
    if (!background_.isNull()) {
        painter.drawPixmap(QPoint(0, 0), background_, area);
    }
}

void CDrawIF::DrawButton(QPainter& painter, const SkinButton& button, int mode, int on) const {
    const int image = mode == 1 ? (on != 0 ? 1 : 0) : button.state;
    drawStripImage(painter, buttonStrip_, button, image);
}

void CDrawIF::DrawStatus(QPainter& painter, int x, int y, int width, int height,
                         std::string_view gbkText, uint32_t textColour, uint32_t shadowColour,
                         int format, int size) const {
    const QRect box(x, y, width, height);
    if (gbkText.empty() || box.isEmpty()) {
        return;
    }
    const QString text = QString::fromStdString(jov::text::gbkToUtf8(gbkText));
    const QFont font = statusFont(size);
    const QFontMetrics metrics(font);

    // The glyphs start at the top of the box (or are centred in it), measured on a full-height
    // Chinese character so that lines in Chinese and in Latin letters sit alike.
    const QRect ink = metrics.tightBoundingRect(QStringLiteral("国"));
    const int top = (format & kStatusVCenter) ? y + (height - ink.height()) / 2 : y;
    const int baseline = top - ink.top();
    const int advance = metrics.horizontalAdvance(text);
    const int left = (format & kStatusCenter)  ? x + (width - advance) / 2
                     : (format & kStatusRight) ? x + width - advance
                                               : x + kTextMargin;

    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setFont(font);
    if (shadowColour != textColour) {
        QColor shadow = colorFromColorref(shadowColour);
        shadow.setAlpha(70);
        painter.setPen(shadow);
        painter.drawText(QPoint(left + 1, baseline + 1), text);
    }
    painter.setPen(colorFromColorref(textColour));
    painter.drawText(QPoint(left, baseline), text);
    painter.restore();
}

void CDrawIF::SetVolumeIn(int muted) {
    microphoneMuted_ = muted != 0;
    if (volumeObserver_) {
        volumeObserver_(VolumeChannel::Microphone, microphoneMuted_);
    }
}

void CDrawIF::SetVolumeOut(int muted) {
    speakerMuted_ = muted != 0;
    if (volumeObserver_) {
        volumeObserver_(VolumeChannel::Speaker, speakerMuted_);
    }
}

}  // namespace paintkit
