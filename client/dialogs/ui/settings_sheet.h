// The settings sheet "设置": the password page and the other settings page behind two tabs,
// with OK and Cancel (no Apply, no Help). OK checks the new password against its confirmation
// and the frame rate as an integer; a refusal keeps the sheet open, otherwise both are stored.
// The chat colour needs no OK: it is set when it is chosen.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QTabWidget>

#include "client/dialogs/local_settings.h"
#include "client/dialogs/ui/message_box_prompts.h"
#include "client/dialogs/ui/other_page.h"
#include "client/dialogs/ui/set_password_page.h"

namespace jov::client {

inline constexpr const char* kPasswordMismatch = "新口令与确认口令不一致!";

class CSet : public QDialog {
    Q_OBJECT

  public:
    // Built without an owner window; run it with exec().
    CSet(LocalSettings& settings, MessageBoxPrompts& prompts);

    QTabWidget& tabs() { return *tabs_; }
    CSetPassword& passwordPage() { return *password_; }
    COther& otherPage() { return *other_; }
    QPushButton& okButton() { return *ok_; }
    QPushButton& cancelButton() { return *cancel_; }

    void accept() override;

  private:
    LocalSettings& settings_;
    MessageBoxPrompts& prompts_;
    QTabWidget* tabs_ = nullptr;
    CSetPassword* password_ = nullptr;
    COther* other_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace jov::client
