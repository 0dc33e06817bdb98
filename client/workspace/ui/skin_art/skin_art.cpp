// The default skin drawn with QPainter. Every button image is drawn over a copy of the bare
// background at the button's place, so the strip's images match the window pixel for pixel,
// and the background then takes each push button's normal image.
#include "client/workspace/ui/skin_art/skin_art.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <map>

#include "client/workspace/ui/skin_button_table.h"

namespace jov::skins {
namespace {

using client::kExitButton;
using client::kFirstListTab;
using client::kHideButton;
using client::kLastListTab;
using client::kMicrophoneMuteButton;
using client::kSpeakerMuteButton;
using paintkit::SkinButton;

// Palette: cool greys with one blue accent.
const QColor kWindow(0xe4, 0xe9, 0xef);
// The title bar's gradient runs from kBarTop down to kBarBottom, with kBarLine as its bottom pixel
// row; kBarTop also ends the menu side strips' gradient.
const QColor kBarTop(0x2b, 0x3e, 0x54), kBarBottom(0x21, 0x31, 0x45), kBarLine(0x16, 0x22, 0x30);
const QColor kPanel(0xfb, 0xfc, 0xfd);
const QColor kLine(0xc9, 0xd3, 0xdd), kSoftLine(0xe1, 0xe7, 0xed);
const QColor kHeaderTop(0xf7, 0xf9, 0xfb), kHeaderBottom(0xe6, 0xec, 0xf2);
// Video panes are a dark body with a slightly lighter camera glyph drawn on it.
const QColor kPane(0x1c, 0x26, 0x31), kPaneGlyph(0x34, 0x44, 0x56);
const QColor kText(0x2a, 0x3a, 0x4b), kMutedText(0x6b, 0x7a, 0x89);
const QColor kAccent(0x2f, 0x7f, 0xd0), kAccentDark(0x22, 0x65, 0xab),
    kAccentLight(0x5a, 0x9d, 0xe0);
const QColor kHoverFace(0xe9, 0xf2, 0xfc), kPressedFace(0xd2, 0xe4, 0xf7);
const QColor kDanger(0xd9, 0x48, 0x48), kDangerDark(0xb5, 0x34, 0x34);
const QColor kMutedFace(0xfb, 0xe3, 0xe3);

// The skin's geometry in window pixels: an 800x600 window, a 28-pixel title bar, the right panel
// from x 580, the status bar from y 552, and a 240x342 strip that holds every button image.
constexpr int kWidth = 800, kHeight = 600;
constexpr int kBarHeight = 28;
constexpr int kPanelLeft = 580;
constexpr int kStatusTop = 552;
constexpr int kPaneWidth = 128, kPaneHeight = 100;
constexpr int kBigPaneWidth = 276, kBigPaneHeight = 230;
constexpr int kStripWidth = 240, kStripHeight = 342;

const char* const kFontFamily = "WenQuanYi Micro Hei";

// Sizes are set in pixels, not points, so text in these fixed-size bitmaps does not change with
// the screen's resolution.
QFont uiFont(int pixels, bool bold = false) {
    QFont font(QString::fromLatin1(kFontFamily));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// Shrinks the rect on all sides: QRect(0, 0, 60, 20) with 1.5 gives (1.5, 1.5, 57, 17), which puts
// a one-pixel outline on pixel centres.
QRectF inset(const QRect& r, double by) {
    return QRectF(r).adjusted(by, by, -by, -by);
}

void roundedBox(QPainter& p, const QRectF& r, double radius, const QBrush& fill,
                const QColor& border) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // An invalid border colour, such as the default QColor() that callers pass, draws no outline;
    // save and restore keep the pen, brush and antialiasing from leaking to the caller.
    p.setPen(border.isValid() ? QPen(border, 1.0) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

QLinearGradient vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
    // The gradient uses the rect's own coordinates, so filling a larger area shades only that
    // band, and the end colours continue beyond it.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// Text centred in `r`, shrunk until it fits its width.
void centredLabel(QPainter& p, const QRectF& r, const QString& text, int pixels,
                  const QColor& colour, bool bold = false) {
    QFont font = uiFont(pixels, bold);
    // The font shrinks a pixel at a time until the text fits the width less 8 pixels, never below
    // 8 pixels: a label 70 pixels wide at 12 pixels in a 60-pixel rect must get down to 52 or
    // less.
    while (pixels > 8 && QFontMetrics(font).horizontalAdvance(text) > r.width() - 8) {
        font = uiFont(--pixels, bold);
    }
    p.save();
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
    p.restore();
}

// ---- background ----------------------------------------------------------------------------

void drawCameraGlyph(QPainter& p, const QPointF& centre, double scale, const QColor& colour) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The body spans -13 to +7 scale units from the centre and the lens reaches +15, so the whole
    // glyph sits about one unit right of the centre.
    const QRectF body(centre.x() - 13 * scale, centre.y() - 8 * scale, 20 * scale, 16 * scale);
    p.drawRoundedRect(body, 3 * scale, 3 * scale);
    QPolygonF lens;
    lens << QPointF(body.right() + 1 * scale, centre.y() - 2 * scale)
         << QPointF(body.right() + 8 * scale, centre.y() - 7 * scale)
         << QPointF(body.right() + 8 * scale, centre.y() + 7 * scale)
         << QPointF(body.right() + 1 * scale, centre.y() + 2 * scale);
    p.drawPolygon(lens);
    p.restore();
}

// A video pane as a card: the caption header on top, the pane's menu button at the header's
// right end, and a dark body as wide as the header; the video itself fills the body's left
// 128 pixels.
void drawSmallPane(QPainter& p, int paneX, int paneY, int headerTop) {
    // For the first row (paneY 45, headerTop 28) the header is 17 pixels tall, and for the second
    // (178, 160) it is 18; the card is 136 wide and starts one pixel left of the pane.
    const QRect card(paneX - 1, headerTop, 136, paneY + kPaneHeight + 1 - headerTop);
    const QRect header(card.left(), headerTop, card.width(), paneY - headerTop);
    QPainterPath top;
    // The rounded rect runs 4 pixels below the header and is clipped to it, so only its top
    // corners show rounded.
    top.addRoundedRect(QRectF(header).adjusted(0.5, 0.5, -0.5, 4), 4, 4);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(header);
    p.setPen(QPen(kLine, 1));
    // The same shading from the header's top in both rows (the second row's header is a line
    // taller), so all pane buttons sit on identical pixels and can share their images.
    p.setBrush(
        vertical(QRect(header.left(), headerTop, header.width(), 17), kHeaderTop, kHeaderBottom));
    p.drawPath(top);
    p.restore();
    const QRect body(card.left(), paneY, card.width(), kPaneHeight + 1);
    // The line colour fills the whole body, then the pane colour is inset one pixel on the left,
    // right and bottom, which leaves a frame that meets the header on top.
    p.fillRect(body, kLine);
    p.fillRect(body.adjusted(1, 0, -1, -1), kPane);
    drawCameraGlyph(p, QPointF(body.center()) + QPointF(0.5, 0), 0.9, kPaneGlyph);
}

void drawBigPane(QPainter& p, int paneX, int paneY, const QString& label) {
    // The header is 18 pixels tall directly above the pane and one pixel wider on each side, so
    // its outline lines up with the frame drawn below.
    const QRect header(paneX - 1, paneY - 18, kBigPaneWidth + 2, 18);
    QPainterPath top;
    top.addRoundedRect(QRectF(header).adjusted(0.5, 0.5, -0.5, 4), 4, 4);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(header);
    p.setPen(QPen(kLine, 1));
    p.setBrush(vertical(header, kHeaderTop, kHeaderBottom));
    p.drawPath(top);
    p.restore();
    p.save();
    p.setFont(uiFont(11));
    p.setPen(kMutedText);
    // The label sits right-aligned, 8 pixels in from the header's right end.
    p.drawText(header.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, label);
    p.restore();
    const QRect pane(paneX, paneY, kBigPaneWidth, kBigPaneHeight);
    // One pixel of line colour shows to the left, right and below the pane; the top meets the
    // header.
    p.fillRect(pane.adjusted(-1, 0, 1, 1), kLine);
    p.fillRect(pane, kPane);
    drawCameraGlyph(p, QPointF(pane.center()) + QPointF(0.5, 0.5), 2.0, kPaneGlyph);
}

void drawTitleBar(QPainter& p) {
    const QRect bar(0, 0, kWidth, kBarHeight);
    p.fillRect(bar, vertical(bar, kBarTop, kBarBottom));
    // The bar's last pixel row, y 27, is the darker line.
    p.fillRect(QRect(0, kBarHeight - 1, kWidth, 1), kBarLine);
    // Mark and name of the program.
    roundedBox(p, QRectF(9.5, 6.5, 16, 16), 4,
               vertical(QRectF(9, 6, 16, 16), kAccentLight, kAccent), QColor());
    // The letter is centred in the same 16-pixel square as the badge, white and bold.
    centredLabel(p, QRectF(9, 6, 16, 16), QStringLiteral("J"), 12, Qt::white, true);
    p.save();
    p.setFont(uiFont(13, true));
    p.setPen(QColor(0xee, 0xf3, 0xf8));
    p.drawText(QRect(32, 0, 150, kBarHeight - 1), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("JOV 视频会议"));
    p.restore();
    // The field that holds the meeting title.
    roundedBox(p, QRectF(213.5, 4.5, 207, 19), 4, QColor(0xf6, 0xf8, 0xfa),
               QColor(0x15, 0x20, 0x2d));
}

void drawSectionTitle(QPainter& p, int x, int y, const QString& text) {
    // A 3x11 accent bar marks the title, and the text starts 8 pixels right of x in a 17-pixel
    // row.
    p.fillRect(QRect(x, y + 3, 3, 11), kAccent);
    p.save();
    p.setFont(uiFont(12, true));
    p.setPen(kText);
    p.drawText(QRect(x + 8, y, 160, 17), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.restore();
}

void drawFrame(QPainter& p, const QRect& inside) {
    // A one-pixel frame around the place of a control, white inside.
    p.fillRect(inside.adjusted(-1, -1, 1, 1), kLine);
    p.fillRect(inside, Qt::white);
}

void drawRightPanel(QPainter& p) {
    // With these constants the panel is 220 by 524 pixels, from x 580 and y 28 down to the status
    // bar.
    const QRect panel(kPanelLeft, kBarHeight, kWidth - kPanelLeft, kStatusTop - kBarHeight);
    p.fillRect(panel, kPanel);
    // The separator is the column x 579, just left of the panel.
    p.fillRect(QRect(kPanelLeft - 1, kBarHeight, 1, panel.height()), kLine);
    // Tab strip and the list views' place.
    p.fillRect(QRect(kPanelLeft, 31, panel.width(), 19), QColor(0xee, 0xf2, 0xf6));
    // The strip covers rows 31 to 49; its last row is then overdrawn by the soft line under the
    // tabs.
    p.fillRect(QRect(kPanelLeft, 49, panel.width(), 1), kSoftLine);
    drawFrame(p, QRect(584, 55, 209, 226));
    // Chat view and input.
    drawSectionTitle(p, 586, 288, QStringLiteral("会议交流"));
    drawFrame(p, QRect(586, 310, 203, 78));
    drawFrame(p, QRect(587, 396, 154, 18));
    // A soft line at y 420 closes the chat section, and another at 506 opens the volume row.
    p.fillRect(QRect(585, 420, 208, 1), kSoftLine);
    // Volume row.
    p.fillRect(QRect(585, 506, 208, 1), kSoftLine);
    // The sliders' channels under this title are drawn at y 530 only in drawDefaultSkin, after the
    // buttons.
    drawSectionTitle(p, 586, 509, QStringLiteral("音量"));
}

void drawStatusBar(QPainter& p) {
    // The bar is 48 pixels tall, y 552 to 599, with a one-pixel line on its top row.
    const QRect bar(0, kStatusTop, kWidth, kHeight - kStatusTop);
    p.fillRect(bar, vertical(bar, QColor(0xdd, 0xe3, 0xea), QColor(0xd3, 0xda, 0xe2)));
    p.fillRect(QRect(0, kStatusTop, kWidth, 1), kLine);
    p.save();
    p.setFont(uiFont(12));
    p.setPen(kMutedText);
    p.drawText(QRect(14, kStatusTop + 4, 290, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("JOV 多方音视频会议"));
    p.restore();
}

QImage drawBareBackground() {
    // RGB32 has no alpha, so every pixel of the background is opaque.
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(kWindow);
    QPainter p(&image);
    drawTitleBar(p);
    // Eight panes in two rows of four, 144 pixels apart: k 5 gives x 157 and y 178, with its
    // header from y 160; the first row's headers start right under the title bar at 28.
    for (int k = 0; k < 8; ++k) {
        const int paneX = 13 + 144 * (k % 4);
        const int paneY = 45 + 133 * (k / 4);
        drawSmallPane(p, paneX, paneY, k < 4 ? 28 : 160);
    }
    // The two enlarged panes sit below the small ones, whose second row ends at y 278, and they
    // are 290 pixels apart.
    drawBigPane(p, 11, 311, QStringLiteral("放大画面 1"));
    drawBigPane(p, 301, 311, QStringLiteral("放大画面 2"));
    drawRightPanel(p);
    drawStatusBar(p);
    return image;
}

// ---- buttons -------------------------------------------------------------------------------

// The bitmap labels; tabs are shorter than their tooltips to stay readable at 15 pixels.
const std::map<int, QString>& buttonLabels() {
    // Keys are button ids; drawButtonImage looks up every tab and push button here with at(),
    // which throws std::out_of_range for an id without an entry.
    static const std::map<int, QString> labels{
        {16, QStringLiteral("会议成员")}, {17, QStringLiteral("会议室")},
        {18, QStringLiteral("在线")},     {19, QStringLiteral("注册")},
        {20, QStringLiteral("发送")},     {21, QStringLiteral("创建会议")},
        {22, QStringLiteral("请出成员")}, {23, QStringLiteral("申请会议")},
        {24, QStringLiteral("退出会议")}, {25, QStringLiteral("发送文件")},
        {26, QStringLiteral("留言")},     {27, QStringLiteral("屏幕取景")},
        {28, QStringLiteral("白板")},     {29, QStringLiteral("候选主持人")},
        {34, QStringLiteral("邀请与会")},
    };
    return labels;
}

void drawPushFace(QPainter& p, const QRect& r, int state, const QString& label, bool primary) {
    // State 0, 1 and 2 select the normal, hover and pressed faces; the primary face keeps the
    // accent colours in every state, lighter for 1 and darker for 2.
    const QRectF face = inset(r, 1.5);
    QColor text = kText;
    if (primary) {
        const QColor top = state == 1 ? kAccentLight : state == 2 ? kAccentDark : kAccent;
        const QColor bottom = state == 2 ? kAccentDark : top.darker(112);
        roundedBox(p, face, 4, vertical(face, top, bottom), kAccentDark);
        text = Qt::white;
    } else if (state == 0) {
        roundedBox(p, face, 4, vertical(face, Qt::white, QColor(0xec, 0xf0, 0xf4)),
                   QColor(0xb7, 0xc3, 0xcf));
    } else if (state == 1) {
        roundedBox(p, face, 4, vertical(face, Qt::white, kHoverFace), kAccentLight);
        text = kAccentDark;
    } else {
        roundedBox(p, face, 4, vertical(face, kPressedFace, kHoverFace), kAccentDark);
        text = kAccentDark;
    }
    // The pressed face's label is drawn one pixel lower.
    const QRectF area = QRectF(r).translated(state == 2 ? 0.0 : 0.0, state == 2 ? 1.0 : 0.0);
    centredLabel(p, area, label, 12, text, primary);
}

void drawTab(QPainter& p, const QRect& r, bool on, const QString& label) {
    // On gives the white face with a two-pixel accent bar along the top and a bold label, and off
    // gives a grey gradient and muted text; the shape is extended below and clipped, so only the
    // top corners are rounded.
    const QRectF face = QRectF(r).adjusted(0.5, 0.5, -0.5, 0);
    QPainterPath shape;
    shape.addRoundedRect(face.adjusted(0, 0, 0, 4), 3, 3);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(r);
    p.setPen(QPen(on ? kLine : QColor(0xd3, 0xdb, 0xe3), 1));
    p.setBrush(on ? QBrush(Qt::white)
                  : QBrush(vertical(face, QColor(0xf4, 0xf6, 0xf9), QColor(0xe3, 0xe9, 0xef))));
    p.drawPath(shape);
    if (on) {
        p.fillRect(QRectF(r.left() + 2, r.top(), r.width() - 4, 2), kAccent);
    }
    p.restore();
    centredLabel(p, QRectF(r).adjusted(0, 1, 0, 0), label, 11, on ? kAccentDark : kMutedText, on);
}

void drawWindowButton(QPainter& p, const QRect& r, int state, bool close) {
    // The normal image draws only the glyph over the bar's own pixels; hover and pressed add a red
    // face for exit or a translucent white one for hide.
    if (state != 0) {
        const QColor face = close ? (state == 1 ? kDanger : kDangerDark)
                                  : QColor(255, 255, 255, state == 1 ? 40 : 70);
        roundedBox(p, inset(r, 1.5), 3, face, QColor());
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xf0, 0xf4, 0xf8), 1.6, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = QRectF(r).center();
    if (close) {
        p.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
        p.drawLine(c + QPointF(-4, 4), c + QPointF(4, -4));
    } else {
        // The hide glyph is a 9-pixel dash 2.5 pixels below the centre.
        p.drawLine(c + QPointF(-4.5, 2.5), c + QPointF(4.5, 2.5));
    }
    p.restore();
}

void drawPaneMenuButton(QPainter& p, const QRect& r, int state) {
    const QRectF face = inset(r, 0.5);
    const QColor fill = state == 0   ? QColor(0xd8, 0xe0, 0xe8)
                        : state == 1 ? kAccentLight
                                     : kAccentDark;
    roundedBox(p, face, 3, fill, QColor());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(state == 0 ? kText : Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = face.center();
    // A down-pointing chevron 6 pixels wide and 3 tall.
    p.drawPolyline(QPolygonF{c + QPointF(-3, -1.5), c + QPointF(0, 1.5), c + QPointF(3, -1.5)});
    p.restore();
}

void drawSpeakerGlyph(QPainter& p, const QPointF& c, const QColor& colour) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPolygonF body;
    body << c + QPointF(-6, -2.5) << c + QPointF(-3.5, -2.5) << c + QPointF(0, -6)
         << c + QPointF(0, 6) << c + QPointF(-3.5, 2.5) << c + QPointF(-6, 2.5);
    p.drawPolygon(body);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, 1.3, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are in sixteenths of a degree, so both arcs run from -50 to +50 degrees around
    // the right side, the larger one outside the smaller.
    p.drawArc(QRectF(c.x() - 3, c.y() - 4, 7, 8), -50 * 16, 100 * 16);
    p.drawArc(QRectF(c.x() - 4, c.y() - 7, 11, 14), -50 * 16, 100 * 16);
    p.restore();
}

void drawMicrophoneGlyph(QPainter& p, const QPointF& c, const QColor& colour) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(c.x() - 2.5, c.y() - 7, 5, 9), 2.5, 2.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, 1.3, Qt::SolidLine, Qt::RoundCap));
    // The arc from 200 to 340 degrees is the cradle under the capsule, followed by a stem and a
    // 6-pixel base.
    p.drawArc(QRectF(c.x() - 5, c.y() - 5, 10, 9), 200 * 16, 140 * 16);
    p.drawLine(c + QPointF(0, 4), c + QPointF(0, 6.5));
    p.drawLine(c + QPointF(-3, 6.5), c + QPointF(3, 6.5));
    p.restore();
}

void drawMuteToggle(QPainter& p, const QRect& r, bool muted, bool microphone) {
    const QRectF face = inset(r, 0.5);
    // Muted gives a pink face with a red border, a red glyph and, further down, a red diagonal
    // slash inset 4 pixels.
    roundedBox(p, face, 4, muted ? kMutedFace : QColor(0xee, 0xf2, 0xf6),
               muted ? QColor(0xe6, 0x9a, 0x9a) : QColor(0xc9, 0xd3, 0xdd));
    const QPointF c = face.center() + QPointF(microphone ? 0 : 1, 0);
    const QColor glyph = muted ? kDanger : kText;
    if (microphone) {
        drawMicrophoneGlyph(p, c, glyph);
    } else {
        drawSpeakerGlyph(p, c, glyph);
    }
    if (muted) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kDanger, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(face.topLeft() + QPointF(4, 4), face.bottomRight() - QPointF(4, 4));
        p.restore();
    }
}

// Draws image `image` (a state, or off/on) of `button` over `canvas`, a copy of the bare
// background at the button's place.
void drawButtonImage(QImage& canvas, const SkinButton& button, int image) {
    QPainter p(&canvas);
    const QRect r(0, 0, button.width(), button.height());
    const int index = button.id;
    // Ids below 8 are the panes' menu buttons. For tabs image 1 is the selected face and for the
    // mute toggles it is muted; the rest use image as the state, and only id 20 gets the primary
    // face.
    if (index < 8) {
        drawPaneMenuButton(p, r, image);
    } else if (index >= kFirstListTab && index <= kLastListTab) {
        drawTab(p, r, image == 1, buttonLabels().at(index));
    } else if (index == kSpeakerMuteButton || index == kMicrophoneMuteButton) {
        drawMuteToggle(p, r, image == 1, index == kMicrophoneMuteButton);
    } else if (index == kHideButton || index == kExitButton) {
        drawWindowButton(p, r, image, index == kExitButton);
    } else {
        drawPushFace(p, r, image, buttonLabels().at(index), index == 20);
    }
}

QImage drawSlider(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // The panel colour under the wedge lets the slider bitmap blend into the right panel.
    image.fill(kPanel);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A wedge that grows to the right, as loudness does, over a thin groove.
    const double mid = height / 2.0;
    QPolygonF wedge;
    // At height 18 the middle is 9, so the wedge spans y 10.5 to 12.5 at x 3 and 4.5 to 13.5 at
    // the right end, tinted from grey to blue left to right.
    wedge << QPointF(3, mid + 1.5) << QPointF(width - 3, mid - 4.5) << QPointF(width - 3, mid + 4.5)
          << QPointF(3, mid + 3.5);
    QLinearGradient g(0, 0, width, 0);
    g.setColorAt(0, QColor(0xd9, 0xe2, 0xeb));
    g.setColorAt(1, QColor(0xa9, 0xc6, 0xe3));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPolygon(wedge);
    return image;
}

QImage drawThumb() {
    // The thumb is premultiplied ARGB on a transparent fill, so only the rounded knob covers the
    // channel beneath it.
    QImage image(10, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QRectF face(0.5, 0.5, 9, 15);
    roundedBox(p, face, 3, vertical(face, kAccentLight, kAccent), kAccentDark);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1));
    // Two half-pixel-aligned grip lines of translucent white on the knob.
    p.drawLine(QPointF(3.5, 5), QPointF(3.5, 11));
    p.drawLine(QPointF(6.5, 5), QPointF(6.5, 11));
    return image;
}

}  // namespace

SkinImages drawDefaultSkin() {
    const QImage bare = drawBareBackground();
    SkinImages skin;
    // Strip pixels that no button image covers keep the window colour.
    skin.buttons = QImage(kStripWidth, kStripHeight, QImage::Format_RGB32);
    skin.buttons.fill(kWindow);
    // QImage shares pixels until one is written, so painting into the background detaches it and
    // leaves bare untouched for the per-image copies below.
    skin.background = bare;

    QPainter strip(&skin.buttons);
    QPainter background(&skin.background);
    for (const SkinButton& button : client::skinButtonTable()) {
        // Entries with no width have no place in the window and get no images.
        if (button.width() <= 0) {
            continue;  // indices 8 to 15 are not laid out
        }
        const QRect place(button.left, button.top, button.width(), button.height());
        // On/off buttons have two images (off, on), and the others have three states.
        const int images = button.kind == paintkit::kOnOffButton ? 2 : 3;
        for (int image = 0; image < images; ++image) {
            // Each image starts from a fresh copy of the bare background, so no earlier state
            // shows through.
            QImage canvas = bare.copy(place);
            drawButtonImage(canvas, button, image);
            // The image lands at the column imageX gives for it, in the button's sourceY row of
            // the strip.
            strip.drawImage(QPoint(button.imageX(image), button.sourceY), canvas);
            // Image 0, the normal or off face, is also painted into the background at the button's
            // place.
            if (image == 0) {
                background.drawImage(place.topLeft(), canvas);
            }
        }
    }
    // Widths 76 and 77 with 18 rows; the same bitmaps are also painted into the background below.
    skin.sliderSpeaker = drawSlider(76, 18);
    skin.sliderMicrophone = drawSlider(77, 18);
    skin.thumb = drawThumb();
    // The sliders' channels where the sliders sit, so the window looks whole before they do.
    background.drawImage(QPoint(605, 530), skin.sliderSpeaker);
    background.drawImage(QPoint(711, 530), skin.sliderMicrophone);
    return skin;
}

// A small person: head and shoulders in `colour`; a host wears a gold star.
QImage personIcon(const QColor& colour, bool star) {
    // A 16x16 icon: the head is a 6-pixel circle at the top and the shoulders a curve closed along
    // the bottom row, both outlined a little darker than the fill.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(130), 0.8));
    p.setBrush(colour);
    p.drawEllipse(QRectF(4.5, 1.5, 6, 6));
    QPainterPath shoulders;
    shoulders.moveTo(1.5, 15.5);
    shoulders.cubicTo(1.5, 9.5, 13.5, 9.5, 13.5, 15.5);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
    if (star) {
        QPolygonF points;
        // Ten points alternate radius 3.6 and 1.5, 36 degrees apart starting at the top, around
        // (12, 4), which makes a five-pointed star in the top right corner.
        for (int i = 0; i < 10; ++i) {
            const double radius = i % 2 == 0 ? 3.6 : 1.5;
            const double angle = -M_PI / 2 + i * M_PI / 5;
            points << QPointF(12 + radius * std::cos(angle), 4 + radius * std::sin(angle));
        }
        p.setPen(QPen(QColor(0xb0, 0x7a, 0x10), 0.7));
        p.setBrush(QColor(0xf5, 0xb8, 0x2e));
        p.drawPolygon(points);
    }
    return image;
}

// A meeting room: a table with a screen above it.
QImage roomIcon() {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The screen is a 13x8 accent box at the top; the table below it is a 12-pixel bar on two
    // legs.
    roundedBox(p, QRectF(1.5, 1.5, 13, 8), 1.5,
               vertical(QRectF(1, 1, 13, 8), kAccentLight, kAccent), kAccentDark);
    p.setPen(Qt::NoPen);
    p.setBrush(kPaneGlyph);
    p.drawRoundedRect(QRectF(2, 11.5, 12, 2.5), 1, 1);
    p.drawRect(QRectF(3.5, 13.5, 1.5, 2.5));
    p.drawRect(QRectF(11, 13.5, 1.5, 2.5));
    return image;
}

// The status of a queued request: a round badge with a clock face, a tick or a cross.
enum class QueueMark { Clock, Tick, Cross };
QImage queueStatusIcon(QueueMark mark) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Clock is gold, Tick green and Cross grey, each outlined darker and carrying a white mark.
    const QColor fill = mark == QueueMark::Clock  ? QColor(0xf5, 0xb8, 0x2e)
                        : mark == QueueMark::Tick ? QColor(0x3c, 0xa5, 0x5c)
                                                  : QColor(0x9a, 0xa4, 0xae);
    p.setPen(QPen(fill.darker(135), 1.0));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (mark) {
        case QueueMark::Clock:
            // The clock hands start at the centre (8, 8): one points up, the other toward the
            // lower right.
            p.drawLine(QPointF(8, 8), QPointF(8, 4.5));
            p.drawLine(QPointF(8, 8), QPointF(10.8, 9.6));
            break;
        case QueueMark::Tick:
            p.drawPolyline(QPolygonF{QPointF(4.8, 8.2), QPointF(7, 10.6), QPointF(11.2, 5.6)});
            break;
        case QueueMark::Cross:
            p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
            p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
            break;
    }
    return image;
}

ClientImages drawClientImages() {
    ClientImages images;
    // Menu side strips: the program's name read from bottom to top on a dark strip.
    const auto side = [](int height) {
        QImage image(20, height, QImage::Format_RGB32);
        QPainter p(&image);
        const QRect r(0, 0, 20, height);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(0x0a, 0x0a, 0x0a));
        g.setColorAt(1, kBarTop);
        p.fillRect(r, g);
        // Translating by the height and rotating -90 degrees makes the text run from the bottom
        // up, with the rotated x axis along the strip's height.
        p.translate(0, height);
        p.rotate(-90);
        p.setFont(uiFont(12, true));
        p.setPen(QColor(0xe8, 0xee, 0xf4));
        // Only a strip taller than 150 pixels gets the full name: the 239-pixel tray strip does,
        // and the 100-pixel pane strip shows the short one.
        p.drawText(QRect(6, 0, height - 6, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   height > 150 ? QStringLiteral("JOV 视频会议") : QStringLiteral("JOV"));
        return image;
    };
    images.traySide = side(239);
    images.paneMenuSide = side(100);

    images.menuItem = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);
    images.menuItem.fill(Qt::transparent);
    {
        QPainter p(&images.menuItem);
        // A 9x9 rounded accent square centred in the 16x16 image.
        roundedBox(p, QRectF(3.5, 3.5, 9, 9), 2.5,
                   vertical(QRectF(3, 3, 9, 9), kAccentLight, kAccent), kAccentDark);
    }

    images.appIcon = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
    images.appIcon.fill(Qt::transparent);
    {
        QPainter p(&images.appIcon);
        roundedBox(p, QRectF(2.5, 2.5, 59, 59), 13,
                   vertical(QRectF(2, 2, 60, 60), kAccentLight, kAccentDark),
                   kAccentDark.darker(120));
        // At scale 1.7 the glyph spans about x 8 to 56, centred near 32 in the 64-pixel icon.
        drawCameraGlyph(p, QPointF(30, 32), 1.7, Qt::white);
    }
    // The host icon wears the star and uses the accent colour; members are grey and have no star.
    images.listHost = personIcon(kAccent, true);
    images.listMember = personIcon(QColor(0x7d, 0x8f, 0xa3), false);
    images.listRoom = roomIcon();
    images.queueUnanswered = queueStatusIcon(QueueMark::Clock);
    images.queueAnswered = queueStatusIcon(QueueMark::Tick);
    images.queueTimedOut = queueStatusIcon(QueueMark::Cross);
    return images;
}

}  // namespace jov::skins
