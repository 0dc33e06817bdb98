// CReadWords, "阅读留言(回复快捷键:ALT+ENTER)": one received message in its own window, without
// an owner and above the others, with the conversation's history. "回  复" turns it into the
// reply ("发  送"); the rules are the core's ReadWords. The window goes when it is closed.
#pragma once

#include "client/dialogs/read_words.h"
#include "client/dialogs/ui/words_dialog.h"

namespace jov::client {

class CReadWords : public CWordsDialog, public ReadWordsView {
    Q_OBJECT

  public:
    CReadWords(size_t slot, const ReceivedWords& words, const ReadWords::Parts& parts);
    ~CReadWords() override;

    ReadWords& rules() { return rules_; }

    // ReadWordsView.
    void showHistory(std::string_view history) override { showHistoryText(history); }
    void showReplyMode(std::string_view date, std::string_view time) override;
    void close() override { QDialog::accept(); }

  protected:
    void pressDefault() override;
    // Every way the window ends (the core's close, "关  闭", Esc, the close box) comes here.
    void done(int result) override;

  private:
    ReadWords rules_;
};

}  // namespace jov::client
