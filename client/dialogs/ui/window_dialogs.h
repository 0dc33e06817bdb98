// The side dialogs of the window client: the meeting dialogs (create meeting and choose host,
// modal; the application and invitation queues, modeless) and the unread-message notice, which
// lists who left messages. The message board's windows are not built yet: leaving a message
// does nothing and stored messages are not shown.
#pragma once

#include <functional>

#include "client/dialogs/application_queue.h"
#include "client/dialogs/invitation_queue.h"
#include "client/dialogs/side_dialogs.h"
#include "client/dialogs/ui/queue_windows.h"
#include "client/workspace/prompts.h"

class QDialog;

namespace jov::client {

class WindowDialogs : public SideDialogs {
  public:
    explicit WindowDialogs(Prompts& prompts) : prompts_(prompts) {}

    // The core's queues answer the queue dialogs' buttons (the core is built after the dialogs
    // it is given, so this comes second).
    void attachQueues(ApplicationQueue& applications, InvitationQueue& invitations);

    QueueDialogView& applicationQueue() override { return applications_; }
    QueueDialogView& invitationQueue() override { return invitations_; }
    std::optional<CreateMeetingInput> runCreateMeeting() override;
    ChooseHostResult runChooseHost(std::span<const ChooseHostLine> members,
                                   std::optional<size_t> ownIndex) override;
    void runSendMessage(std::string_view, std::string_view) override {}
    void openReadMessage(size_t, const ReceivedWords&) override {}
    // Who left messages, one line each; the login goes on when it is closed.
    void runUnreadNotice(std::span<const WordsNotice> notices) override;

    // The queue dialogs as built so far (none before their first request).
    CQueueDialog* applyDialog() const { return applications_.dialog(); }
    CQueueDialog* inviteDialog() const { return invitations_.dialog(); }

    // Called with each modal dialog once it is shown and its event loop runs (tests fill it in
    // and press its buttons there; nothing by default).
    void setModalObserver(std::function<void(QDialog&)> observer) {
        modalObserver_ = std::move(observer);
    }

  private:
    int runModal(QDialog& dialog);

    Prompts& prompts_;
    QueueWindow applications_{QueueWindow::Kind::Applications};
    QueueWindow invitations_{QueueWindow::Kind::Invitations};
    std::function<void(QDialog&)> modalObserver_;
};

}  // namespace jov::client
