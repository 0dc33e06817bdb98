// The read and send dialogs' common window.
#include "client/dialogs/ui/words_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

#include "client/dialogs/ui/window_text.h"
#include "platform/text/fields.h"

namespace jov::client {

namespace {

// The history toggle's trace lines, for a debugging session (off unless enabled with
// QT_LOGGING_RULES="jov.words.debug=true").
Q_LOGGING_CATEGORY(wordsTrace, "jov.words", QtWarningMsg)

QLabel* valueLabel(QWidget* parent) {
    // At least 90 px wide and selectable with the mouse, so the shown values can be copied but not
    // edited.
    auto* label = new QLabel(parent);
    label->setMinimumWidth(90);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

// No parent, so each dialog is its own top-level window.
CWordsDialog::CWordsDialog(const QString& title, const QString& defaultText) : QDialog(nullptr) {
    setWindowTitle(title);
    setWindowIcon(QIcon(QStringLiteral(":/jov/jov.png")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    id_ = valueLabel(this);
    name_ = valueLabel(this);
    date_ = valueLabel(this);
    time_ = valueLabel(this);
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(6);
    fields->addWidget(new QLabel(QStringLiteral("ID："), this), 0, 0, Qt::AlignRight);
    fields->addWidget(id_, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("昵称："), this), 0, 2, Qt::AlignRight);
    fields->addWidget(name_, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("日期："), this), 1, 0, Qt::AlignRight);
    fields->addWidget(date_, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("时间："), this), 1, 2, Qt::AlignRight);
    fields->addWidget(time_, 1, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    text_ = new QTextEdit(this);
    text_->setAcceptRichText(false);
    text_->setTabChangesFocus(true);
    // Five lines of text high, plus 12 px for the frame.
    text_->setFixedHeight(text_->fontMetrics().lineSpacing() * 5 + 12);
    // Parented to text_, so the field owns it and it counts bytes as gbkLines does.
    new GbkTextLimit(text_, kWordsLimit);

    default_ = new QPushButton(defaultText, this);
    close_ = new QPushButton(QStringLiteral("关  闭"), this);
    toggle_ = new QPushButton(this);
    // Only default_ takes Enter; the other two buttons are kept from becoming default when
    // focused.
    default_->setDefault(true);
    close_->setAutoDefault(false);
    toggle_->setAutoDefault(false);
    connect(default_, &QPushButton::clicked, this, [this] { pressDefault(); });
    connect(close_, &QPushButton::clicked, this, &CWordsDialog::reject);
    connect(toggle_, &QPushButton::clicked, this, &CWordsDialog::toggleHistory);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(default_);
    buttons->addWidget(close_);
    buttons->addStretch(1);
    buttons->addWidget(toggle_);

    frame_ = new QGroupBox(QStringLiteral("留言记录"), this);
    history_ = new QTextEdit(frame_);
    history_->setReadOnly(true);
    // The history field is ten lines high.
    history_->setFixedHeight(history_->fontMetrics().lineSpacing() * 10 + 12);
    auto* frameLayout = new QVBoxLayout(frame_);
    frameLayout->setContentsMargins(8, 8, 8, 8);
    frameLayout->addWidget(history_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    layout->addLayout(fields);
    layout->addWidget(text_);
    layout->addLayout(buttons);
    layout->addWidget(frame_);
    // The window follows the frame: it shrinks to the upper part and grows back.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The message field is at least 360 px wide, so the fixed-size window cannot get narrower than
    // that.
    text_->setMinimumWidth(360);

    // setExpanded returns early when the state already matches, so this only acts if the dialog
    // does not start contracted.
    setExpanded(false);
    // Alt+Enter is looked for before the focused control sees it.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    // Centred on its screen, using the size the fixed-size layout has just given it.
    if (const QScreen* shown = screen()) {
        move(shown->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
}

CWordsDialog::~CWordsDialog() = default;

// ID and name are trimmed of spaces; date and time are shown as given.
void CWordsDialog::showFields(std::string_view id, std::string_view name, std::string_view date,
                              std::string_view time) {
    id_->setText(fromGbk(text::trimSpaces(id)));
    name_->setText(fromGbk(text::trimSpaces(name)));
    date_->setText(fromGbk(date));
    time_->setText(fromGbk(time));
}

void CWordsDialog::showHistoryText(std::string_view history) {
    history_->setPlainText(fromGbkShown(history));
}

void CWordsDialog::setExpanded(bool expanded) {
    // Nothing changes when the state already matches, so no resize or move happens.
    if (expanded == expanded_) return;
    qCDebug(wordsTrace, "CMyDialog1::OnDialogExpanding called.");
    expanded_ = expanded;
    // What the contracted window does not show cannot be reached either.
    frame_->setVisible(expanded);
    // Disabled as well as hidden, so focus cannot reach the history while contracted.
    frame_->setEnabled(expanded);
    toggle_->setText(expanded ? QStringLiteral("留言记录 <<") : QStringLiteral("留言记录 >>"));
    // With the fixed-size constraint, this shrinks or grows the window to fit the frame.
    adjustSize();
    if (expanded) {
        // Grown, it stays on the screen.
        if (const QScreen* shown = screen()) {
            const QRect room = shown->availableGeometry();
            QRect frame = frameGeometry();
            // Pulled back into the available area: with room ending at 1040 and a frame ending at
            // 1100, it moves up 60. The left and top clamps come last, so a window larger than the
            // room keeps its top-left corner on screen.
            if (frame.bottom() > room.bottom()) frame.moveBottom(room.bottom());
            if (frame.right() > room.right()) frame.moveRight(room.right());
            move(frame.topLeft().x() < room.left() ? room.left() : frame.topLeft().x(),
                 frame.topLeft().y() < room.top() ? room.top() : frame.topLeft().y());
        }
    }
    qCDebug(wordsTrace, "CMyDialog1::OnDialogExpanded called.");
}

// Return or keypad Enter counts as long as Alt is held; other modifiers held with it do not stop
// it.
bool CWordsDialog::isAltEnter(const QEvent& event) {
    if (event.type() != QEvent::KeyPress) return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           key.modifiers().testFlag(Qt::AltModifier);
}

// Alt+Enter is consumed here, so the focused child never sees it.
bool CWordsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (isAltEnter(*event)) {
        pressDefault();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Catches Alt+Enter when the dialog itself receives the key rather than a filtered child.
void CWordsDialog::keyPressEvent(QKeyEvent* event) {
    if (isAltEnter(*event)) {
        pressDefault();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CWordsDialog::toggleHistory() {
    qCDebug(wordsTrace, "CMyDialog1::Advanced button has been clicked.");
    setExpanded(!expanded_);
    // Focus moves to the widget after the toggle in the focus chain.
    if (QWidget* next = toggle_->nextInFocusChain()) next->setFocus();
}

}  // namespace jov::client
