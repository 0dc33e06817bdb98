// CChooseHost, "当前与会名单": the members of the user's meeting, one name a line, the first line
// selected; "选定为主持人" takes the selected member through the core's pickNewHost, and the user's
// own line only brings the reminder. Esc or the close box cancel.
#pragma once

#include <QDialog>

#include <optional>
#include <span>
#include <vector>

#include "client/dialogs/side_dialogs.h"
#include "client/workspace/prompts.h"

class QListWidget;
class QPushButton;

namespace jov::client {

class CChooseHost : public QDialog {
    Q_OBJECT

  public:
    CChooseHost(Prompts& prompts, std::span<const ChooseHostLine> members,
                std::optional<size_t> ownIndex, QWidget* parent = nullptr);
    ~CChooseHost() override;

    // Chosen after OK, Cancelled after Esc or the close box.
    ChooseHostResult outcome() const;

    QListWidget& memberList() { return *list_; }
    QPushButton& chooseButton() { return *choose_; }

  private:
    void pressChoose();

    Prompts& prompts_;
    std::vector<ChooseHostLine> members_;
    std::optional<size_t> ownIndex_;
    QListWidget* list_;
    QPushButton* choose_;
    std::optional<ChooseHostLine> chosen_;
};

}  // namespace jov::client
