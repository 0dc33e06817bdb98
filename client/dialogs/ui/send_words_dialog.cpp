// The leave-a-message dialog.
#include "client/dialogs/ui/send_words_dialog.h"

#include <QTextEdit>

#include "client/dialogs/ui/window_text.h"

namespace jov::client {

CSendWords::CSendWords(std::string_view id, std::string_view name, Clock& clock,
                       const SendWords::Parts& parts)
    : CWordsDialog(QStringLiteral("发送留言(发送快捷键:ALT+ENTER)"), QStringLiteral("发  送")),
      rules_(id, name, clock, *this, parts) {
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);
    // The date and time shown come from the rules, which read them from the clock.
    showFields(id, name, rules_.date(), rules_.time());
    rules_.open();
    textField().setFocus();
}

CSendWords::~CSendWords() {
    rules_.close();
}

void CSendWords::pressDefault() {
    const std::string text = gbkLines(textField());
    // Empty text still goes to the rules, which tell the user, but the dialog stays enabled so
    // they can type.
    if (text.empty()) {
        rules_.send(text);  // tells the user
        return;
    }
    // The whole dialog stays disabled until the rules close it.
    setEnabled(false);  // while it goes out
    rules_.send(text);
}

void CSendWords::reject() {
    // The rules are closed before the dialog ends.
    rules_.close();
    QDialog::reject();
}

}  // namespace jov::client
