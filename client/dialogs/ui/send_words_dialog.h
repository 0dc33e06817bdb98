// CSendWords, "发送留言(发送快捷键:ALT+ENTER)": a message for one user, with the conversation's
// history; "发  送" sends it, "关  闭" gives up. Modal; the rules are the core's SendWords.
#pragma once

#include "client/dialogs/send_words.h"
#include "client/dialogs/ui/words_dialog.h"

namespace jov::client {

class CSendWords : public CWordsDialog, public SendWordsView {
    Q_OBJECT

  public:
    CSendWords(std::string_view id, std::string_view name, Clock& clock,
               const SendWords::Parts& parts);
    ~CSendWords() override;

    SendWords& rules() { return rules_; }

    // SendWordsView.
    void showHistory(std::string_view history) override { showHistoryText(history); }
    void close() override { QDialog::accept(); }

  protected:
    void pressDefault() override;
    void reject() override;

  private:
    SendWords rules_;
};

}  // namespace jov::client
