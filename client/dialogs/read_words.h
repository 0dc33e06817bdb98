// The rules of a read-message window (`CReadWords`): the received message archived with the
// conversation's history, newest on top, and the reply: the first press of "回  复" starts it,
// the second sends it (73) and archives it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "client/dialogs/file_set.h"
#include "client/dialogs/message_archive.h"
#include "client/dialogs/read_message_slots.h"
#include "client/session/server_sender.h"
#include "client/workspace/prompts.h"
#include "client/workspace/session_state.h"
#include "platform/time/clock.h"

namespace jov::client {

class ReadWordsView {
  public:
    virtual ~ReadWordsView() = default;
    virtual void showHistory(std::string_view history) = 0;
    // Reply mode: the text is emptied and editable, the date and time fields show the reply's,
    // the default button reads "发  送".
    virtual void showReplyMode(std::string_view date, std::string_view time) = 0;
    virtual void close() = 0;
};

class ReadWords {
  public:
    struct Parts {
        MessageArchive& archive;
        const SessionState& session;
        ServerSender& server;
        Prompts& prompts;
        Clock& clock;
        ReadMessageSlots& messageSlots;
    };
    ReadWords(size_t slot, const ReceivedWords& words, ReadWordsView& view, const Parts& parts)
        : slot_(slot), words_(words), view_(view), p_(parts) {}

    // The window opens: the correspondent is listed, the history shown and the message archived.
    void open();
    // "回  复" or Alt+Enter, with the text control's contents.
    void pressReply(std::string_view text);
    // "关  闭", the close box, or after the reply went out: the slot is free again.
    void close();

    const ReceivedWords& words() const { return words_; }
    // The ID the window shows: the sender's number in decimal.
    std::string senderId() const { return std::to_string(words_.senderNumber); }
    bool replying() const { return replying_; }

  private:
    size_t slot_;
    ReceivedWords words_;
    ReadWordsView& view_;
    Parts p_;
    CFileSet file_;
    bool replying_ = false;
    bool closed_ = false;
    std::string replyDate_, replyTime_;
};

}  // namespace jov::client
