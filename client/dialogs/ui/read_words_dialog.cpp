// The read-message window.
#include "client/dialogs/ui/read_words_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "client/dialogs/ui/window_text.h"

namespace jov::client {

CReadWords::CReadWords(size_t slot, const ReceivedWords& words, const ReadWords::Parts& parts)
    : CWordsDialog(QStringLiteral("阅读留言(回复快捷键:ALT+ENTER)"), QStringLiteral("回  复")),
      rules_(slot, words, *this, parts) {
    // The window deletes itself once it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    showFields(rules_.senderId(), words.senderName, words.date, words.time);
    textField().setPlainText(fromGbkShown(words.text));
    textField().setReadOnly(true);
    // The core is opened only after the fields and the text are filled.
    rules_.open();
    textField().setFocus();
}

CReadWords::~CReadWords() {
    // This also closes the rules when the window is destroyed without passing through done.
    rules_.close();
}

void CReadWords::showReplyMode(std::string_view date, std::string_view time) {
    // The received text is replaced by an empty, editable field carrying the reply's date and
    // time, and the button becomes the send button.
    textField().clear();
    textField().setReadOnly(false);
    textField().setFocus();
    dateField().setText(fromGbk(date));
    timeField().setText(fromGbk(time));
    defaultButton().setText(QStringLiteral("发  送"));
    setWindowTitle(QStringLiteral("回复快捷键:ALT+ENTER"));
}

void CReadWords::pressDefault() {
    // The first press, while not yet replying, passes an empty text; only in reply mode is the
    // typed text sent.
    rules_.pressReply(rules_.replying() ? gbkLines(textField()) : std::string());
}

void CReadWords::done(int result) {
    // The rules are closed before QDialog::done hides the window, which then deletes itself.
    rules_.close();
    QDialog::done(result);
}

}  // namespace jov::client
