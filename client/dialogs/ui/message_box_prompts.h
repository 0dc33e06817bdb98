// The core's message boxes and questions as Qt message boxes: Chinese button texts, the
// application's name as the caption when none is given, and the owner window the shell names.
// Tests (and anything else that must not block) give an answerer instead, which sees every
// prompt and answers it without a window.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "client/workspace/prompts.h"

namespace jov::client {

inline constexpr const char* kApplicationName = "JOV";

struct ShownPrompt {
    QString text, caption;  // as shown: Unicode, "\n" line breaks, the caption filled in
    PromptButtons buttons;
    QMessageBox::Icon icon = QMessageBox::Information;  // Question for yes/no
};

class MessageBoxPrompts : public Prompts {
  public:
    using Answerer = std::function<PromptAnswer(const ShownPrompt&)>;

    PromptAnswer prompt(std::string_view text, std::string_view caption,
                        PromptButtons buttons) override;

    // A notice with the stop icon (a refused entry in a dialog), OK only.
    void tellStop(std::string_view text, std::string_view caption = {});

    // Every prompt from now on goes to `answerer` instead of a message box (none: boxes again).
    void setAnswerer(Answerer answerer) { answerer_ = std::move(answerer); }
    // The window that owns the boxes; the active window when none is set or it is hidden.
    void setOwner(QWidget* owner) { owner_ = owner; }

    // The prompt as it is shown.
    static ShownPrompt shown(std::string_view text, std::string_view caption,
                             PromptButtons buttons);

  private:
    QWidget* ownerWindow() const;
    PromptAnswer show(const ShownPrompt& prompt);

    Answerer answerer_;
    QPointer<QWidget> owner_;
};

}  // namespace jov::client
