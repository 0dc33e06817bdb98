// The rules of the login's unread-message notice (`CWordsNotice`): its rows, asking the server
// for the message of the chosen row (86), dropping that row when the message has arrived
// (2034), and completing the login when it closes (2025). While it is open it is the server
// link's notification window.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "client/dialogs/side_dialogs.h"
#include "client/session/server_sender.h"
#include "client/workspace/prompts.h"
#include "client/workspace/session_state.h"

namespace jov::client {

// A row of the notice's list: ID, nickname, date, time and the note "有留言", with or without
// the list's icon.
struct NoticeRow {
    std::string id, name, date, time, note;
    bool icon = true;
    bool operator==(const NoticeRow&) const = default;
};

class UnreadNoticeView {
  public:
    virtual ~UnreadNoticeView() = default;
    // Replaces the rows; the first is selected and scrolled into view.
    virtual void showRows(std::span<const NoticeRow> rows) = 0;
    virtual std::optional<size_t> selectedRow() const = 0;
    // While a message is asked for, "查看" is off; the answer turns it and the dialog on.
    virtual void setViewEnabled(bool enabled) = 0;
    virtual void close() = 0;
};

class UnreadNotice final : public NotificationWindow {
  public:
    struct Parts {
        std::vector<WordsNotice>& notices;  // the unread-notice list, shared with the dispatcher
        const SessionState& session;
        ServerSender& server;
        Prompts& prompts;
        // The window that hears 2025 when the notice closes: during the login, the login's.
        NotificationWindow& topLevel;
    };
    UnreadNotice(UnreadNoticeView& view, const Parts& parts) : view_(view), p_(parts) {}

    // One row per notice, each with the icon.
    void open();
    // "查看" or a double click on a row.
    void viewSelected();
    // "退出" or the close box.
    void quit();
    // The server link's notices while the notice is its notification window.
    void post(LinkNotice notice, int parameter) override;

  private:
    void showRows(bool iconForAll);

    UnreadNoticeView& view_;
    Parts p_;
    std::optional<size_t> asked_;  // the notice whose message was asked for
};

}  // namespace jov::client
