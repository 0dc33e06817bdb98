// CCreateMeeting, "创建会议": the name (at most 28 GBK bytes) and the introduction (at most 100)
// of a new meeting, with balloon tips over both fields on white. OK checks the fields through
// the core's checkCreateMeeting and shows its reminders; the dialog stays until they pass.
#pragma once

#include <QDialog>

#include <optional>

#include "client/dialogs/side_dialogs.h"
#include "client/dialogs/ui/balloon_tip.h"
#include "client/workspace/prompts.h"

class QLineEdit;
class QPushButton;
class QTextEdit;

namespace jov::client {

class CCreateMeeting : public QDialog {
    Q_OBJECT

  public:
    explicit CCreateMeeting(Prompts& prompts, QWidget* parent = nullptr);
    ~CCreateMeeting() override;

    // The entered texts (GBK) once the dialog ended with OK.
    const std::optional<CreateMeetingInput>& entered() const { return result_; }

    QLineEdit& nameField() { return *name_; }
    QTextEdit& introductionField() { return *introduction_; }
    QPushButton& createButton() { return *create_; }
    QPushButton& exitButton() { return *exit_; }
    CBalloonTip& balloon() { return balloon_; }

    // The introduction as the core takes it: GBK, line breaks as "\r\n".
    std::string introductionText() const;

  private:
    void pressCreate();

    Prompts& prompts_;
    QLineEdit* name_;
    QTextEdit* introduction_;
    QPushButton* create_;
    QPushButton* exit_;
    CBalloonTip balloon_;
    std::optional<CreateMeetingInput> result_;
};

}  // namespace jov::client
