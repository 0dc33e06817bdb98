// The rules of the leave-a-message dialog (`CSendWords`) for one recipient: he is listed as a
// correspondent as soon as it opens, the history of the conversation is shown, and a text that
// is not empty goes out (73) and is archived.
#pragma once

#include <string>
#include <string_view>

#include "client/dialogs/file_set.h"
#include "client/dialogs/message_archive.h"
#include "client/session/server_sender.h"
#include "client/workspace/prompts.h"
#include "client/workspace/session_state.h"
#include "platform/time/clock.h"

namespace jov::client {

class SendWordsView {
  public:
    virtual ~SendWordsView() = default;
    virtual void showHistory(std::string_view history) = 0;
    // The dialog turns itself off while the message goes out, then ends.
    virtual void close() = 0;
};

class SendWords {
  public:
    struct Parts {
        MessageArchive& archive;
        const SessionState& session;
        ServerSender& server;
        Prompts& prompts;
    };
    // The date and time the message will carry are taken now, as the dialog is built.
    SendWords(std::string_view id, std::string_view name, Clock& clock, SendWordsView& view,
              const Parts& parts);

    void open();
    // "发  送" or Alt+Enter; false when the text is empty (the dialog stays).
    bool send(std::string_view text);
    // "关  闭": the message file is closed.
    void close() { file_.Close(); }

    const std::string& date() const { return date_; }
    const std::string& time() const { return time_; }

  private:
    std::string id_, name_;
    std::string date_, time_;
    SendWordsView& view_;
    Parts p_;
    CFileSet file_;
};

}  // namespace jov::client
