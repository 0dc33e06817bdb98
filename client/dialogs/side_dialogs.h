// The side dialogs as the core sees them: the two queue dialogs, the modal create-meeting and
// choose-host dialogs, and the message-board windows. The window client implements them with
// Qt dialogs; the headless client answers them from its script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jov::client {

// One row of a queue dialog's list.
struct QueueRow {
    std::string id, name, date, time;
    std::string meeting;     // invitations only
    std::string statusText;  // "未处理", "已处理" or "处理超时"
    int image;               // 0, 1 or 2
    bool operator==(const QueueRow&) const = default;
};

// A queue dialog (applications or invitations). The core keeps the records and decides; the
// dialog shows rows and reports the selection.
class QueueDialogView {
  public:
    virtual ~QueueDialogView() = default;
    // Builds and shows the dialog (above all windows, centred) with one row per record, the
    // newest selected and scrolled into view, the remaining-time label and the content text.
    virtual void open(std::span<const QueueRow> rows, std::string_view remainingLabel,
                      std::string_view content) = 0;
    // Shows and activates the open dialog and appends the newest record's row, selected and
    // scrolled into view (window message 2028 or 2029 with the new count).
    virtual void append(const QueueRow& row, size_t count) = 0;
    // Lists all rows again (after old records made room for new ones).
    virtual void relist(std::span<const QueueRow> rows) = 0;
    virtual void updateRow(size_t row, const QueueRow& contents) = 0;
    virtual std::optional<size_t> selectedRow() const = 0;
    // Follows the selected row: the remaining-time label, the content text (nothing: keep it)
    // and whether accept and refuse are enabled.
    virtual void showSelection(std::string_view remainingLabel,
                               std::optional<std::string_view> content, bool answerable) = 0;
    // The close box or the closing action: applications hide, invitations close for good.
    virtual void close() = 0;
};

struct CreateMeetingInput {
    std::string name, introduction;
};

enum class ChooseHostOutcome { Chosen, Cancelled, Failed };
struct ChooseHostResult {
    ChooseHostOutcome outcome;
    std::string id, name;  // the chosen member
};

// A member line of the choose-host dialog.
struct ChooseHostLine {
    std::string id, name;
};

// A notice of an unread stored message (from command 57).
struct WordsNotice {
    std::string id, name, date, time;
    int32_t flag;
    bool operator==(const WordsNotice&) const = default;
};

// A received stored message held by a read-message window.
struct ReceivedWords {
    int32_t senderNumber;
    std::string senderName, text, date, time;
    bool operator==(const ReceivedWords&) const = default;
};

class SideDialogs {
  public:
    virtual ~SideDialogs() = default;

    virtual QueueDialogView& applicationQueue() = 0;
    virtual QueueDialogView& invitationQueue() = 0;

    // Modal; nothing on cancel. The dialog checks its fields with checkCreateMeeting.
    virtual std::optional<CreateMeetingInput> runCreateMeeting() = 0;
    // Modal; lists the names, the first line selected; checks with pickNewHost.
    virtual ChooseHostResult runChooseHost(std::span<const ChooseHostLine> members,
                                           std::optional<size_t> ownIndex) = 0;
    // The leave-a-message dialog for a user (modal).
    virtual void runSendMessage(std::string_view id, std::string_view name) = 0;
    // A read-message window for slot 0..9 (modeless; the shell calls readMessageClosed).
    virtual void openReadMessage(size_t slot, const ReceivedWords& words) = 0;
    // The unread-message notice (modal; it completes the login when it closes).
    virtual void runUnreadNotice(std::span<const WordsNotice> notices) = 0;
};

}  // namespace jov::client
