// The skinned window: painting in the skin's order, the drawn buttons' mouse rules applied to a
// widget, tooltips over the buttons and dragging by the background.
#include "client/workspace/ui/skin_window.h"

#include <QHelpEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QWindow>

#include "client/workspace/ui/skin_button_table.h"
#include "platform/text/fields.h"

namespace jov::client {
namespace {

constexpr int kDefaultWidth = 800, kDefaultHeight = 600;
constexpr size_t kMaxCaptionBytes = 255;

// Colours of the texts (0x00BBGGRR): red title and banner with a blue shadow, black captions.
constexpr uint32_t kTitleColour = 0xFF, kTitleShadow = 0xFF0000;
constexpr int kTitleSize = 18, kCaptionSize = 15;
// Laid over a disabled push button: its image shows through, paler.
const QColor kDisabledWash(255, 255, 255, 150);

// The rectangle is in window coordinates. It is used for partial repaints, the disabled wash and
// the area a tooltip stays shown in.
QRect buttonRect(const paintkit::SkinButton& button) {
    return QRect(button.left, button.top, button.width(), button.height());
}

}  // namespace

// Four captions per row, rows 132 pixels apart. Example: window 5 is column 1, row 1, giving (158,
// 164) with size 145x20; window 15 gives (448, 428).
QRect videoCaptionRect(int window) {
    return QRect(13 + kCaptionWidth * (window % 4), 32 + 132 * (window / 4), kCaptionWidth,
                 kCaptionHeight);
}

// Mouse tracking lets moves without a pressed button reach mouseMoveEvent, which the hover images
// need. The buttons are laid out here so that mouse_, which works on buttons_, and paintEvent have
// records before loadSkin runs.
SkinWindow::SkinWindow(QWidget* parent) : QWidget(parent) {
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    buttons_.layOutConferenceButtons();
    resize(kDefaultWidth, kDefaultHeight);
}

SkinWindow::~SkinWindow() = default;

bool SkinWindow::loadSkin(const std::filesystem::path& skinsDirectory) {
    // Resetting the records first drops any hover or pressed state left from an earlier skin.
    buttons_.layOutConferenceButtons();
    files_ = readSkinFiles(skinsDirectory);
    const QString skin = QString::fromStdString(files_.skinName);
    const auto name = [](const std::string& file) { return QString::fromStdString(file); };

    painter_.SetSkinsRoot(QString::fromStdString(skinsDirectory.string()));
    // The result comes from Init alone; the bitmaps loaded below do not change it.
    const bool complete = painter_.Init(this, skin, name(files_.bitmaps.ground),
                                        name(files_.bitmaps.ground), name(files_.bitmaps.button));
    const QPixmap ground = painter_.LoadOurBitmap(skin, name(files_.bitmaps.ground));
    // The size must be fixed before centring, because centring uses rect(). Only a top-level
    // window is centred; an embedded one keeps its place.
    setFixedSize(ground.isNull() ? QSize(kDefaultWidth, kDefaultHeight) : ground.size());
    if (isWindow() && screen() != nullptr) {
        move(screen()->availableGeometry().center() - rect().center());
    }

    strip_ = painter_.LoadOurBitmap(skin, name(files_.bitmaps.button));
    slider1_ = painter_.LoadOurBitmap(skin, name(files_.bitmaps.slider1));
    slider2_ = painter_.LoadOurBitmap(skin, name(files_.bitmaps.slider2));
    arrow_ = painter_.LoadOurBitmap(skin, name(files_.bitmaps.arrow));
    update();
    return complete;
}

void SkinWindow::setButtonEnabled(int index, bool enabled) {
    // The flag is compared before it is written. Disabling also forces the normal image, and
    // drawState is true only when the image really changed. So a repaint happens when either the
    // flag or the image changed. Enabling leaves the image as it is.
    const bool changed = mouse_.enabled(index) != enabled;
    mouse_.setEnabled(index, enabled);
    const bool redrawn = !enabled && buttons_.drawState(index, paintkit::kStateNormal);
    if (changed || redrawn) repaintButton(index);
}

void SkinWindow::postButtonCommand(int index) {
    // The call is queued, so receivers run from the event loop after the current mouse handler has
    // returned.
    QMetaObject::invokeMethod(
        this, [this, index] { emit buttonCommand(index); }, Qt::QueuedConnection);
}

void SkinWindow::selectTab(int tab) {
    // An out-of-range tab is ignored and the selection kept. All four tabs are repainted, because
    // the tab turned off needs redrawing as well.
    if (tab < kFirstListTab || tab > kLastListTab) {
        return;
    }
    selectedTab_ = tab;
    for (int index = kFirstListTab; index <= kLastListTab; ++index) {
        repaintButton(index);
    }
}

void SkinWindow::setSpeakerMuted(bool muted) {
    speakerMuted_ = muted;
    repaintButton(kSpeakerMuteButton);
}

void SkinWindow::setMicrophoneMuted(bool muted) {
    microphoneMuted_ = muted;
    repaintButton(kMicrophoneMuteButton);
}

void SkinWindow::setMeetingTitle(std::string_view gbk) {
    title_ = std::string(gbk);
    update(QRect(kTitleX, kTitleY, kTitleWidth + 1, kTitleHeight + 2));
}

void SkinWindow::setBanner(std::string_view gbk) {
    banner_ = std::string(gbk);
    update(QRect(kBannerX, kBannerY, width() - kBannerX, height() - kBannerY));
}

void SkinWindow::setVideoLabel(int window, std::string_view gbk) {
    if (window < 0 || window >= kCaptionCount) {
        return;
    }
    captions_[static_cast<size_t>(window)] = std::string(text::cutToBytes(gbk, kMaxCaptionBytes));
    update(videoCaptionRect(window));
}

// Unlike setVideoLabel, this does not ignore a window outside 0 to 15: at() throws
// std::out_of_range for it.
const std::string& SkinWindow::videoLabel(int window) const {
    return captions_.at(static_cast<size_t>(window));
}

void SkinWindow::repaintButton(int index) {
    // Indices outside the count are ignored, so effects that name no button cost nothing. update()
    // only schedules the repaint.
    if (index >= 0 && index < buttons_.count()) {
        update(buttonRect(buttons_.button(index)));
    }
}

void SkinWindow::paintEvent(QPaintEvent* /*event*/) {
    // The whole window is drawn each time, and Qt clips to the invalidated region. The order is
    // base, then the on/off buttons, then the texts, then the push-button overlays on top.
    QPainter painter(this);
    painter_.DrawBase(painter, width(), height(), 1);
    // The mute buttons and tabs are drawn from the window's own flags on every paint. Their look
    // therefore survives repaints and hovering.
    painter_.DrawButton(painter, buttons_.button(kSpeakerMuteButton), 1, speakerMuted_ ? 1 : 0);
    painter_.DrawButton(painter, buttons_.button(kMicrophoneMuteButton), 1,
                        microphoneMuted_ ? 1 : 0);
    for (int tab = kFirstListTab; tab <= kLastListTab; ++tab) {
        painter_.DrawButton(painter, buttons_.button(tab), 1, tab == selectedTab_ ? 1 : 0);
    }
    painter_.DrawStatus(painter, kTitleX, kTitleY, kTitleWidth, kTitleHeight, title_, kTitleColour,
                        kTitleShadow, 0, kTitleSize);
    painter_.DrawStatus(painter, kBannerX, kBannerY, 300, 580, banner_, kTitleColour, kTitleShadow,
                        0, kTitleSize);
    for (int window = 0; window < kCaptionCount; ++window) {
        const QRect cell = videoCaptionRect(window);
        painter_.DrawStatus(painter, cell.x(), cell.y(), cell.width(), cell.height(),
                            captions_[static_cast<size_t>(window)], 0, 0, 0, kCaptionSize);
    }
    // Hover and pressed images; a push button in its normal state is part of the background.
    // A disabled one is washed out, so that it reads as off whatever the skin draws.
    for (int index = 0; index < buttons_.count(); ++index) {
        const paintkit::SkinButton& button = buttons_.button(index);
        if (button.kind != paintkit::kPushButton) continue;
        if (button.state != paintkit::kStateNormal) {
            paintkit::drawStripImage(painter, strip_, button, button.state);
        }
        // This is checked whatever the state. The wash therefore also covers the normal image,
        // which is painted as part of the background.
        if (!mouse_.enabled(index)) painter.fillRect(buttonRect(button), kDisabledWash);
    }
}

void SkinWindow::apply(const MouseEffects& effects, const QPointF& globalPosition) {
    // Repaints come first, then the cursor. A cursor value other than Hand or Arrow leaves the
    // cursor unchanged.
    for (const ButtonDraw& draw : effects.draws) {
        repaintButton(draw.index);
    }
    if (effects.cursor == CursorShape::Hand) {
        setCursor(Qt::PointingHandCursor);
    } else if (effects.cursor == CursorShape::Arrow) {
        unsetCursor();
    }
    if (effects.command) {
        postButtonCommand(*effects.command);
    }
    // The system move is tried first. Otherwise the grip is the press point relative to the frame.
    // Example: pressing at global (500, 300) with the frame at (100, 50) gives (400, 250), and a
    // move to (520, 310) places the window at (120, 60).
    if (effects.startDrag && !dragging_) {
        QWindow* handle = window()->windowHandle();
        if (handle == nullptr || !handle->startSystemMove()) {
            // No window manager move here (offscreen, some platforms): move the window along.
            dragging_ = true;
            dragGrip_ = globalPosition.toPoint() - window()->frameGeometry().topLeft();
        }
    }
}

void SkinWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const bool leftHeld = (event->buttons() & Qt::LeftButton) != 0;
    // During our own drag, moves only move the window and are not passed to mouse_, so hover does
    // not change. A move without the left button ends the drag.
    if (dragging_ && leftHeld) {
        window()->move(event->globalPosition().toPoint() - dragGrip_);
        return;
    }
    dragging_ = dragging_ && leftHeld;
    apply(mouse_.move(at.x(), at.y(), leftHeld), event->globalPosition());
}

void SkinWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    apply(mouse_.leftDown(at.x(), at.y()), event->globalPosition());
}

void SkinWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    const QPoint at = event->position().toPoint();
    apply(mouse_.leftUp(at.x(), at.y()), event->globalPosition());
}

void SkinWindow::leaveEvent(QEvent* event) {
    // No global position is known here; apply reads it only when it starts its own drag.
    apply(mouse_.leave(), {});
    QWidget::leaveEvent(event);
}

bool SkinWindow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = buttons_.tooltipIndexAt(help->pos().x(), help->pos().y());
        const std::string_view text = buttons_.tooltip(index);
        // Passing the button's rectangle makes Qt hide the tooltip once the mouse leaves it. With
        // no button under the point, any tooltip is hidden and the event ignored. The event counts
        // as handled either way, so QWidget::event never sees it.
        if (index >= 0) {
            QToolTip::showText(help->globalPos(),
                               QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                               this, buttonRect(buttons_.button(index)));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace jov::client
