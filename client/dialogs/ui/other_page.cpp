// The frame-rate and chat-colour page.
#include "client/dialogs/ui/other_page.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

#include "client/workspace/texts.h"
#include "paintkit/draw_if.h"

namespace jov::client {

namespace {

constexpr const char* kIntegerRequired = "请输入一个不小于 0 的整数。";

}  // namespace

std::optional<QColor> runColourDialog(QWidget* parent, QColor initial) {
    QColorDialog dialog(initial, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.selectedColor();
}

// Packs the colour as red in bits 0–7, green in bits 8–15 and blue in bits 16–23, and leaves the
// top byte zero, so alpha is dropped; for example QColor(255, 128, 0) gives 0xFF | 0x8000 =
// 0x000080FF.
uint32_t colorrefFrom(const QColor& colour) {
    return static_cast<uint32_t>(colour.red()) | (static_cast<uint32_t>(colour.green()) << 8) |
           (static_cast<uint32_t>(colour.blue()) << 16);
}

COther::COther(LocalSettings& settings, MessageBoxPrompts& prompts, QWidget* parent)
    : QWidget(parent), settings_(settings), prompts_(prompts), chooseColour_(runColourDialog) {
    setFixedSize(320, 200);
    icon_ = new QLabel(this);
    icon_->setPixmap(QIcon(QStringLiteral(":/jov/jov.png")).pixmap(32, 32));
    icon_->setGeometry(24, 24, 32, 32);
    icon_->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so the icon's mouse events are routed through eventFilter
    // below.
    icon_->installEventFilter(this);

    auto* label = new QLabel(QStringLiteral("传输帧率:"), this);
    label->setGeometry(24, 84, 80, 22);
    frameRate_ = new QLineEdit(this);
    frameRate_->setGeometry(108, 82, 70, 24);
    // The field starts with the stored rate; nothing typed here is stored until the sheet's accept
    // reads it through readFrameRate.
    frameRate_->setText(QString::number(settings_.frameRate()));
}

// With the icon at (24, 24) and 32 px wide, this gives (58, 29).
QPoint COther::samplePosition() const {
    const QRect icon = icon_->geometry();
    return QPoint(icon.x() + icon.width() + 2, icon.y() + 5);
}

bool COther::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release on the icon is taken; returning true keeps it from the label, and
    // every other event goes on to the base filter.
    if (watched == icon_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        chooseColour();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void COther::chooseColour() {
    // The dialog always opens at black, not at the stored colour; a cancel leaves the setting
    // alone.
    if (const std::optional<QColor> chosen = chooseColour_(this, QColor(Qt::black))) {
        settings_.setChatColour(colorrefFrom(*chosen));
    }
    // The notice follows a cancel too and then reports the unchanged colour; update() repaints the
    // sample in the new one.
    prompts_.tell(chatColourMessage(settings_.chatColour()));
    update();
}

std::optional<int> COther::readFrameRate() {
    const std::optional<int> rate = parseFrameRateField(frameRate_->text().toStdString());
    // On a refusal the whole text is selected in the focused field so the user can retype it; the
    // rate is returned, not stored.
    if (!rate) {
        prompts_.tell(gbk(kIntegerRequired));
        frameRate_->setFocus();
        frameRate_->selectAll();
    }
    return rate;
}

void COther::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(paintkit::colorFromColorref(settings_.chatColour()));
    const QPoint at = samplePosition();
    // The text box runs from samplePosition to the page's bottom right corner and clips there: at
    // (58, 29) on the 320×200 page it is 262×171.
    painter.drawText(QRect(at, QSize(width() - at.x(), height() - at.y())),
                     Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(kChatColourSample));
}

}  // namespace jov::client
