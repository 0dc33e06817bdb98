// A read-message window's rules.
#include "client/dialogs/read_words.h"

#include "client/dialogs/message_history.h"
#include "client/session/protocol/protocol.h"
#include "client/workspace/texts.h"
#include "platform/text/fields.h"

namespace jov::client {

// Without an archive folder the message file is not opened, but the correspondent is still listed.
void ReadWords::open() {
    if (!p_.archive.folder().empty()) file_.Open(p_.archive.folder(), words_.senderNumber);
    p_.archive.correspondents().AddUnique(words_.senderNumber,
                                          text::trimLeadingSpaces(words_.senderName));
    std::string history = historyOf(file_, texts::kReadHistoryFormat);
    const MessageRecord received{words_.date, senderId(), words_.senderName, words_.time,
                                 words_.text};
    file_.fields = received;
    file_.AddNew();
    // The history read above does not yet include this message, because AddNew runs after the
    // read. Putting the new entry in front keeps the newest on top.
    history.insert(0, historyEntry(texts::kHistoryFormat, received));
    view_.showHistory(history);
}

// The first press only enters reply mode and fixes the date and time. The reply is archived with
// the time of that press, not the time it is sent.
void ReadWords::pressReply(std::string_view text) {
    if (!replying_) {
        replying_ = true;
        replyDate_ = p_.clock.date();
        replyTime_ = p_.clock.time();
        view_.showReplyMode(replyDate_, replyTime_);
        return;
    }
    // An empty text leaves the window in reply mode, so the user can type and press again.
    if (text.empty()) {
        p_.prompts.tell(gbk(texts::kEmptyMessage), texts::kCaptionEmptyMessage);
        return;
    }
    sendCommand(p_.server, protocol::leaveMessage(senderId(), text));
    // The sender field holds the user's own ID, while the name field keeps the correspondent's
    // name.
    file_.fields = {replyDate_, p_.session.ownId, words_.senderName, replyTime_, std::string(text)};
    file_.AddNew();
    close();
    view_.close();  // last: the window may go with it
}

// The closed_ flag makes a second call, such as the close box after a sent reply, do nothing, so
// the slot is freed only once.
void ReadWords::close() {
    if (closed_) return;
    closed_ = true;
    file_.Close();
    p_.messageSlots.closed(slot_);
}

}  // namespace jov::client
