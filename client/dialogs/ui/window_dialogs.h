// The side dialogs of the window client: the meeting dialogs (create meeting and choose host,
// modal; the application and invitation queues, modeless) and the message board's windows (the
// login's unread-message notice and the leave-a-message dialog, modal; a read-message window per
// received message, modeless; the message manager, modal, from the tray).
#pragma once

#include <QPointer>

#include <functional>
#include <vector>

#include "client/dialogs/application_queue.h"
#include "client/dialogs/invitation_queue.h"
#include "client/dialogs/message_archive.h"
#include "client/dialogs/read_message_slots.h"
#include "client/dialogs/side_dialogs.h"
#include "client/dialogs/ui/queue_windows.h"
#include "client/dialogs/ui/read_words_dialog.h"
#include "client/session/server_sender.h"
#include "client/workspace/prompts.h"

class QDialog;

namespace jov::client {

// What the message board's windows need of the core and the link.
struct BoardParts {
    MessageArchive& archive;
    const SessionState& session;
    ServerSender& server;
    Clock& clock;
    ReadMessageSlots& messageSlots;
    std::vector<WordsNotice>& notices;
    // The link's notification window: read, and set while the notice is open.
    std::function<NotificationWindow*()> notificationWindow;
    std::function<void(NotificationWindow*)> setNotificationWindow;
    // Where the notice's 2025 goes: the login.
    NotificationWindow& loginWindow;
};

class WindowDialogs : public SideDialogs {
  public:
    explicit WindowDialogs(Prompts& prompts) : prompts_(prompts) {}

    // The core's queues answer the queue dialogs' buttons (the core is built after the dialogs
    // it is given, so this comes second).
    void attachQueues(ApplicationQueue& applications, InvitationQueue& invitations);
    // The message board's windows work on the core's archive, slots and notices.
    void attachBoard(const BoardParts& board) { board_.emplace(board); }

    QueueDialogView& applicationQueue() override { return applications_; }
    QueueDialogView& invitationQueue() override { return invitations_; }
    std::optional<CreateMeetingInput> runCreateMeeting() override;
    ChooseHostResult runChooseHost(std::span<const ChooseHostLine> members,
                                   std::optional<size_t> ownIndex) override;
    void runSendMessage(std::string_view id, std::string_view name) override;
    void openReadMessage(size_t slot, const ReceivedWords& words) override;
    // The notice is the link's notification window while it is open; the login goes on when
    // it is closed.
    void runUnreadNotice(std::span<const WordsNotice> notices) override;
    // The tray's "留言管理".
    void runMessageManager();
    // The read-message windows that are open, oldest first.
    std::vector<CReadWords*> readWindows() const;
    // Closes every read-message window (the program ends).
    void closeReadWindows();

    // The queue dialogs as built so far (none before their first request).
    CQueueDialog* applyDialog() const { return applications_.dialog(); }
    CQueueDialog* inviteDialog() const { return invitations_.dialog(); }

    // Called with each modal dialog once it is shown and its event loop runs (tests fill it in
    // and press its buttons there; nothing by default).
    void setModalObserver(std::function<void(QDialog&)> observer) {
        modalObserver_ = std::move(observer);
    }

  private:
    void observeWhenShown(QDialog& dialog);
    int runModal(QDialog& dialog);
    // Shown without blocking other windows; returns when it has finished.
    int runShown(QDialog& dialog);

    Prompts& prompts_;
    std::optional<BoardParts> board_;
    std::vector<QPointer<CReadWords>> readWindows_;
    QueueWindow applications_{QueueWindow::Kind::Applications};
    QueueWindow invitations_{QueueWindow::Kind::Invitations};
    std::function<void(QDialog&)> modalObserver_;
};

}  // namespace jov::client
