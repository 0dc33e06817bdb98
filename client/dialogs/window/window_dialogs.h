// The side dialogs as the window client has them so far. The unread-message notice lists who
// left messages. The meeting dialogs (create meeting, choose host, the application and
// invitation queues) and the message board's windows are the next pieces of the window client;
// until they are plugged in here, creating a meeting and choosing a host are cancelled, the
// queues show nothing (a request then simply times out), and stored messages are not shown.
#pragma once

#include "client/dialogs/side_dialogs.h"
#include "client/workspace/prompts.h"

namespace jov::client {

// A queue dialog that is not built yet: it keeps the rows it is told about, shows nothing.
class UnbuiltQueueDialog : public QueueDialogView {
  public:
    void open(std::span<const QueueRow> rows, std::string_view, std::string_view) override {
        rows_.assign(rows.begin(), rows.end());
    }
    void append(const QueueRow& row, size_t) override { rows_.push_back(row); }
    void relist(std::span<const QueueRow> rows) override { rows_.assign(rows.begin(), rows.end()); }
    void updateRow(size_t row, const QueueRow& contents) override {
        if (row < rows_.size()) rows_[row] = contents;
    }
    std::optional<size_t> selectedRow() const override { return std::nullopt; }
    void showSelection(std::string_view, std::optional<std::string_view>, bool) override {}
    void close() override {}

  private:
    std::vector<QueueRow> rows_;
};

class WindowDialogs : public SideDialogs {
  public:
    explicit WindowDialogs(Prompts& prompts) : prompts_(prompts) {}

    QueueDialogView& applicationQueue() override { return applications_; }
    QueueDialogView& invitationQueue() override { return invitations_; }
    std::optional<CreateMeetingInput> runCreateMeeting() override { return std::nullopt; }
    ChooseHostResult runChooseHost(std::span<const ChooseHostLine>,
                                   std::optional<size_t>) override {
        return {ChooseHostOutcome::Cancelled, {}, {}};
    }
    void runSendMessage(std::string_view, std::string_view) override {}
    void openReadMessage(size_t, const ReceivedWords&) override {}
    // Who left messages, one line each; the login goes on when it is closed.
    void runUnreadNotice(std::span<const WordsNotice> notices) override;

  private:
    Prompts& prompts_;
    UnbuiltQueueDialog applications_, invitations_;
};

}  // namespace jov::client
