// The balloon tip: shape, painting and the relay of the owner's events.
#include "client/dialogs/ui/balloon_tip.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

#include "paintkit/draw_if.h"

namespace jov::client {
namespace {

QRect toQRect(const BalloonRect& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// A font of height 14 means a character cell 14 pixels high, leading included; Qt's pixel size
// is the em without the leading, so the size is brought down until a line takes 14 pixels.
// Otherwise three lines of Chinese no longer fit the text rectangle and the tip is cut off.
QFont balloonFont() {
    constexpr int kCellHeight = 14;
    QFont font(QStringLiteral("Arial"));
    for (int size = kCellHeight; size > 8; --size) {
        font.setPixelSize(size);
        // Chinese comes from a fallback font with lines of its own height: measure a line of it.
        const QRect line =
            QFontMetrics(font).boundingRect(QRect(0, 0, 1000, 100), 0, QStringLiteral("汉字Ag"));
        if (line.height() <= kCellHeight) break;
    }
    return font;
}

}  // namespace

CBalloonTip::CBalloonTip() {
    reportError_ = [this](const QString& message) {
        QMessageBox::warning(owner_, QApplication::applicationName(), message);
    };
}

CBalloonTip::~CBalloonTip() {
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
}

void CBalloonTip::report(const QString& message) {
    if (reportError_) {
        reportError_(message);
    }
}

QRegion CBalloonTip::balloonRegion() const {
    const QRegion ellipse(toQRect(shape_.ellipse), QRegion::Ellipse);
    QPolygon pointer;
    for (const BalloonPoint& point : shape_.pointer) {
        pointer << QPoint(point.x, point.y);
    }
    // A balloon without a body is no balloon: the union counts as failed.
    if (ellipse.isEmpty()) {
        return {};
    }
    return ellipse.united(QRegion(pointer, Qt::OddEvenFill));
}

bool CBalloonTip::Create(QWidget* owner, QSize size) {
    owner_ = owner;
    size_ = size;
    shape_ = balloonShape(size.width(), size.height());
    const QRegion region = balloonRegion();
    if (region.isEmpty()) {
        report(QString::fromLatin1(kCombiningRegionError));
        return false;
    }
    setParent(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                         Qt::WindowTransparentForInput);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFont(balloonFont());
    setGeometry(0, 0, size.width(), size.height());
    setMask(region);
    hide();
    qApp->installEventFilter(this);
    return true;
}

bool CBalloonTip::AddTool(QWidget* control, const QString& text, uint32_t colour) {
    if (control == nullptr) {
        return false;
    }
    const bool known = std::any_of(tools_.begin(), tools_.end(),
                                   [control](const Tool& tool) { return tool.control == control; });
    if (known) {
        return false;
    }
    tools_.push_back(
        {control, text, colour == 0 ? textColour_ : paintkit::colorFromColorref(colour)});
    // Moves without a button reach the control, its parts and the dialog around it.
    control->setMouseTracking(true);
    for (QWidget* part : control->findChildren<QWidget*>()) {
        part->setMouseTracking(true);
    }
    if (owner_ != nullptr) {
        owner_->setMouseTracking(true);
    }
    return true;
}

void CBalloonTip::SetFillColor(uint32_t colorref) {
    fill_ = paintkit::colorFromColorref(colorref);
    update();
}

const CBalloonTip::Tool* CBalloonTip::toolAt(const QPoint& globalPosition) const {
    if (owner_ == nullptr) {
        return nullptr;
    }
    QWidget* window = owner_->window();
    QWidget* under = window->childAt(window->mapFromGlobal(globalPosition));
    if (under == nullptr) {
        return nullptr;
    }
    for (const Tool& tool : tools_) {
        if (tool.control != nullptr &&
            (tool.control == under || tool.control->isAncestorOf(under))) {
            return &tool;
        }
    }
    return nullptr;
}

bool CBalloonTip::ownsEventsOf(QObject* receiver) const {
    auto* widget = qobject_cast<QWidget*>(receiver);
    return owner_ != nullptr && widget != nullptr && widget != this &&
           widget->window() == owner_->window();
}

void CBalloonTip::RelayEvent(QObject* receiver, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            if (isVisible()) {
                hide();  // showing stays set: the tip comes back only after leaving the control
            }
            return;
        case QEvent::MouseButtonPress: {
            const auto button = static_cast<QMouseEvent*>(event)->button();
            if ((button == Qt::LeftButton || button == Qt::RightButton) && isVisible()) {
                hide();
            }
            return;
        }
        case QEvent::Leave:
            // The control lost the mouse to a place that may not report moves.
            if (showing_ && receiver == currentTool_) {
                showing_ = false;
                hide();
            }
            return;
        case QEvent::MouseMove:
            break;
        default:
            return;
    }
    if (QApplication::activeWindow() == nullptr || tools_.empty()) {
        return;
    }
    const QPoint cursor = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    const Tool* tool = toolAt(cursor);
    if (!showing_) {
        if (tool == nullptr) {
            return;
        }
        text_ = tool->text;
        textColour_ = tool->colour;
        setGeometry(QRect(cursor, size_));
        raise();
        show();
        update();
        currentTool_ = tool->control;
        showing_ = true;
        return;
    }
    if (follow_ && isVisible()) {
        move(cursor);
    }
    if (tool == nullptr || tool->control != currentTool_) {
        showing_ = false;
        hide();
    }
}

bool CBalloonTip::eventFilter(QObject* watched, QEvent* event) {
    if (ownsEventsOf(watched)) {
        RelayEvent(watched, event);
    }
    return false;
}

void CBalloonTip::paintEvent(QPaintEvent* /*event*/) {
    const QRegion region = balloonRegion();
    if (region.isEmpty()) {
        report(QString::fromLatin1(kCombiningRegionError));
        return;
    }
    QPainter painter(this);
    painter.setClipRegion(region);
    painter.fillRect(rect(), fill_);
    // The outline: 2 pixels wide at the sides, 1 pixel high at top and bottom.
    const QRegion inner = region.intersected(region.translated(2, 0))
                              .intersected(region.translated(-2, 0))
                              .intersected(region.translated(0, 1))
                              .intersected(region.translated(0, -1));
    painter.setClipRegion(region.subtracted(inner));
    painter.fillRect(rect(), frame_);
    painter.setClipping(false);

    const QRect textRect = toQRect(shape_.textRect);
    painter.setPen(textColour_);
    painter.setFont(font());
    const int textWidth = painter.fontMetrics().horizontalAdvance(text_);
    const int flags = balloonTextFitsOnOneLine(textWidth, shape_.textRect)
                          ? Qt::AlignCenter | Qt::TextSingleLine
                          : Qt::AlignCenter | Qt::TextWordWrap;
    painter.drawText(textRect, flags, text_);
}

}  // namespace jov::client
