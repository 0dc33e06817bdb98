// Message boxes for the core's prompts.
#include "client/dialogs/ui/message_box_prompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "client/dialogs/ui/window_text.h"

namespace jov::client {

ShownPrompt MessageBoxPrompts::shown(std::string_view text, std::string_view caption,
                                     PromptButtons buttons) {
    ShownPrompt prompt{
        fromGbkShown(text), fromGbk(caption), buttons,
        buttons == PromptButtons::YesNo ? QMessageBox::Question : QMessageBox::Information};
    if (prompt.caption.isEmpty()) prompt.caption = QString::fromLatin1(kApplicationName);
    return prompt;
}

QWidget* MessageBoxPrompts::ownerWindow() const {
    if (owner_ && owner_->isVisible()) return owner_;
    return QApplication::activeWindow();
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
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (!question) {
        box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        box.exec();
        return PromptAnswer::Ok;
    }
    QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes ? PromptAnswer::Yes : PromptAnswer::No;
}

}  // namespace jov::client
