// The skin slider: geometry of the thumb along the channel, user moves and their notices.
#include "paintkit/bmp_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace paintkit {
namespace {

// These colours are painted when no channel or thumb bitmap has been given.
const QColor kPlainGroove(0x8a, 0x96, 0xa3);
const QColor kPlainThumb(0x3d, 0x7c, 0xc0);

}  // namespace

CBmpSlider::CBmpSlider(QWidget* parent) : QAbstractSlider(parent) {
    setOrientation(Qt::Horizontal);
    setRange(0, 100);
    // Strong focus lets arrow keys reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
}

void CBmpSlider::Initialize(const QPixmap& channel, const QPixmap& thumb) {
    channel_ = channel;
    thumb_ = thumb;
    // The size hint comes from the channel bitmap, so the layout must ask again.
    updateGeometry();
    update();
}

QSize CBmpSlider::thumbSize() const {
    if (!thumb_.isNull()) {
        return thumb_.size();
    }
    // Without a bitmap, the thumb is 9 wide and four pixels shorter than the widget, but at least
    // 8 tall. For example, a height of 18 gives 9×14.
    return QSize(9, std::max(8, height() - 4));
}

QSize CBmpSlider::sizeHint() const {
    if (!channel_.isNull()) {
        return channel_.size();
    }
    return QSize(80, 18);
}

// The value maps linearly onto the track, which is the width minus the thumb width, so the thumb
// ends flush at the maximum. For example, width 80 with a 9-pixel thumb gives a track of 71, and
// value 50 of 0–100 gives lround(35.5) = 36.
int CBmpSlider::thumbLeft() const {
    const int track = width() - thumbSize().width();
    const int span = maximum() - minimum();
    if (track <= 0 || span <= 0) {
        return 0;
    }
    return static_cast<int>(std::lround(static_cast<double>(value() - minimum()) * track / span));
}

// This is the inverse of thumbLeft, taken at the grip point. For example, with track 71, grip 4
// and x 40, the offset is 36, and lround(36·100/71) = 51.
int CBmpSlider::valueAt(int x) const {
    const int track = width() - thumbSize().width();
    const int span = maximum() - minimum();
    if (track <= 0 || span <= 0) {
        return minimum();
    }
    const double offset = std::clamp(x - grabOffset_, 0, track);
    return minimum() + static_cast<int>(std::lround(offset * span / track));
}

// The flag is set only around this setValue, so sliderChange reports the move. Programmatic
// setValue calls emit no horizontalScroll.
void CBmpSlider::moveByUser(int position) {
    userChange_ = true;
    setValue(position);
    userChange_ = false;
}

void CBmpSlider::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (!channel_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), channel_);
    } else {
        painter.fillRect(QRect(0, height() / 2 - 1, width(), 3), kPlainGroove);
    }
    const QSize thumb = thumbSize();
    const QPoint at(thumbLeft(), (height() - thumb.height()) / 2);
    if (!thumb_.isNull()) {
        painter.drawPixmap(at, thumb_);
    } else {
        painter.fillRect(QRect(at, thumb), kPlainThumb);
    }
}

void CBmpSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int x = static_cast<int>(event->position().x());
    const int left = thumbLeft();
    const int thumbWidth = thumbSize().width();
    // Taking the thumb keeps the grip; a press on the channel centres the thumb there.
    grabOffset_ = (x >= left && x < left + thumbWidth) ? x - left : thumbWidth / 2;
    dragging_ = true;
    setSliderDown(true);
    // A press on the channel jumps the thumb at once, centred under the cursor.
    moveByUser(valueAt(x));
    event->accept();
}

void CBmpSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        event->ignore();
        return;
    }
    moveByUser(valueAt(static_cast<int>(event->position().x())));
    event->accept();
}

void CBmpSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    dragging_ = false;
    setSliderDown(false);
    // This emits even when the release leaves the value unchanged.
    emit horizontalScroll(value());  // the end of the drag
    event->accept();
}

// QAbstractSlider's key handling calls setValue while the flag is up, so key steps count as user
// moves. Wheel events are handled the same way below.
void CBmpSlider::keyPressEvent(QKeyEvent* event) {
    userChange_ = true;
    QAbstractSlider::keyPressEvent(event);
    userChange_ = false;
}

void CBmpSlider::wheelEvent(QWheelEvent* event) {
    userChange_ = true;
    QAbstractSlider::wheelEvent(event);
    userChange_ = false;
}

// Only value changes made while userChange_ is set emit horizontalScroll. Range and orientation
// changes pass through silently.
void CBmpSlider::sliderChange(SliderChange change) {
    QAbstractSlider::sliderChange(change);
    if (change == SliderValueChange && userChange_) {
        emit horizontalScroll(value());
    }
}

}  // namespace paintkit
