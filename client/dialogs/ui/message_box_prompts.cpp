// Message boxes for the core's prompts.
#include "client/dialogs/ui/message_box_prompts.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

#include "client/dialogs/ui/window_text.h"

namespace jov::client {

namespace {

// Room for the caption beside the title bar's icon and close box, which the box's own size
// (made for its text) does not leave.
void keepCaptionWhole(QMessageBox& box) {
    constexpr int kTitleBarExtras = 96;
    const int wanted = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarExtras;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

// Shown in front with the keyboard focus, then run.
void run(QMessageBox& box) {
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
}

}  // namespace

ShownPrompt MessageBoxPrompts::shown(std::string_view text, std::string_view caption,
                                     PromptButtons buttons) {
    ShownPrompt prompt{
        fromGbkShown(text), fromGbk(caption), buttons,
        buttons == PromptButtons::YesNo ? QMessageBox::Question : QMessageBox::Information};
    if (prompt.caption.isEmpty()) prompt.caption = QString::fromLatin1(kApplicationName);
    return prompt;
}

QWidget* MessageBoxPrompts::ownerWindow() const {
    // The dialog that asked is in front of the owner (and often stays on top): a box owned by
    // the owner would open beneath it.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    QWidget* active = QApplication::activeWindow();
    if (active != nullptr && active->isVisible() && active->windowType() == Qt::Dialog) {
        return active;
    }
    if (owner_ && owner_->isVisible()) return owner_;
    return active;
}

PromptAnswer MessageBoxPrompts::prompt(std::string_view text, std::string_view caption,
                                       PromptButtons buttons) {
    return show(shown(text, caption, buttons));
}

void MessageBoxPrompts::tellStop(std::string_view text, std::string_view caption) {
    ShownPrompt prompt = shown(text, caption, PromptButtons::Ok);
    prompt.icon = QMessageBox::Critical;
    show(prompt);
}

PromptAnswer MessageBoxPrompts::show(const ShownPrompt& prompt) {
    if (answerer_) return answerer_(prompt);

    const bool question = prompt.buttons == PromptButtons::YesNo;
    QMessageBox box(prompt.icon, prompt.caption, prompt.text, QMessageBox::NoButton, ownerWindow());
    // A title and a close box, no minimise or maximise; above its owner, and wide enough for
    // the whole caption.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    keepCaptionWhole(box);
    if (!question) {
        box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        run(box);
        return PromptAnswer::Ok;
    }
    QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    run(box);
    return box.clickedButton() == yes ? PromptAnswer::Yes : PromptAnswer::No;
}

}  // namespace jov::client
