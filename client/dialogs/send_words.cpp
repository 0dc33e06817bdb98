// The leave-a-message dialog's rules.
#include "client/dialogs/send_words.h"

#include "client/dialogs/message_history.h"
#include "client/session/protocol/protocol.h"
#include "client/workspace/texts.h"
#include "platform/text/fields.h"

namespace jov::client {

// The date and time are fixed here, when the dialog is built, not when the message is sent.
SendWords::SendWords(std::string_view id, std::string_view name, Clock& clock, SendWordsView& view,
                     const Parts& parts)
    : id_(id), name_(name), date_(clock.date()), time_(clock.time()), view_(view), p_(parts) {}

void SendWords::open() {
    // The ID is read as a decimal number, which is the key for both the message file and the
    // correspondent list.
    const int32_t number = text::parseDecimal(id_);
    if (!p_.archive.folder().empty()) file_.Open(p_.archive.folder(), number);
    // Listed even when nothing is sent.
    p_.archive.correspondents().AddUnique(number, text::trimLeadingSpaces(name_));
    view_.showHistory(historyOf(file_, texts::kHistoryFormat));
}

bool SendWords::send(std::string_view text) {
    // For an empty text nothing is sent or archived, and the dialog stays open.
    if (text.empty()) {
        p_.prompts.tell(gbk(texts::kEmptyMessage), texts::kCaptionEmptyMessage);
        return false;
    }
    sendCommand(p_.server, protocol::leaveMessage(id_, text));
    // The own ID is right-justified to 8 characters, so "10003" is stored as "   10003". The name
    // field holds the recipient's name.
    file_.fields = {date_, text::rightJustify(p_.session.ownId, 8), name_, time_,
                    std::string(text)};
    file_.AddNew();
    // The file is closed before view_.close, because closing the view may destroy this object.
    close();
    view_.close();  // last: the dialog may go with it
    return true;
}

}  // namespace jov::client
