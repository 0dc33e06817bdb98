// The side dialogs of the window client.
#include "client/dialogs/ui/window_dialogs.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <memory>

#include "client/dialogs/ui/choose_host_dialog.h"
#include "client/dialogs/ui/create_meeting_dialog.h"
#include "client/dialogs/ui/send_words_dialog.h"
#include "client/dialogs/ui/words_manager_dialog.h"
#include "client/dialogs/ui/words_notice_dialog.h"
#include "client/workspace/texts.h"
#include "platform/text/fields.h"

namespace jov::client {

// Each queue window's three actions forward to the matching queue. The queues are captured by
// reference, so they must outlive any press on those buttons.
void WindowDialogs::attachQueues(ApplicationQueue& applications, InvitationQueue& invitations) {
    applications_.setActions({[&applications] { applications.accept(); },
                              [&applications] { applications.refuse(); },
                              [&applications] { applications.close(); }});
    invitations_.setActions({[&invitations] { invitations.accept(); },
                             [&invitations] { invitations.refuse(); },
                             [&invitations] { invitations.close(); }});
}

// The observer runs from the event loop that exec or runShown starts, once the dialog is on
// screen. The QPointer and the visibility check skip a dialog already deleted or closed. The
// timer's context is the dialog, so the call is dropped if the dialog goes first.
void WindowDialogs::observeWhenShown(QDialog& dialog) {
    if (!modalObserver_) return;
    QPointer<QDialog> shown(&dialog);
    QTimer::singleShot(0, &dialog, [this, shown] {
        if (shown && shown->isVisible()) modalObserver_(*shown);
    });
}

// Blocks in the dialog's own modal loop and returns its result code.
int WindowDialogs::runModal(QDialog& dialog) {
    observeWhenShown(dialog);
    return dialog.exec();
}

// A local event loop runs until the dialog emits finished. Other windows take input meanwhile, yet
// the caller still waits for the result.
int WindowDialogs::runShown(QDialog& dialog) {
    observeWhenShown(dialog);
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    loop.exec();
    return dialog.result();
}

// Nothing comes back unless the dialog was accepted.
std::optional<CreateMeetingInput> WindowDialogs::runCreateMeeting() {
    CCreateMeeting dialog(prompts_);
    if (runModal(dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.entered();
}

ChooseHostResult WindowDialogs::runChooseHost(std::span<const ChooseHostLine> members,
                                              std::optional<size_t> ownIndex) {
    // The outcome is taken from the dialog whatever exec returned, so closing it also yields an
    // outcome.
    CChooseHost dialog(prompts_, members, ownIndex);
    runModal(dialog);
    return dialog.outcome();
}

// Does nothing until a board is attached.
void WindowDialogs::runUnreadNotice(std::span<const WordsNotice>) {
    if (!board_) return;
    CWordsNotice notice(UnreadNotice::Parts{board_->notices, board_->session, board_->server,
                                            prompts_, board_->loginWindow});
    // The link's notification window is replaced by the notice's for as long as the notice runs.
    NotificationWindow* before = board_->notificationWindow();
    board_->setNotificationWindow(&notice.notice());
    // Modal for the dispatcher (the rest of the block waits) but not for the other windows:
    // the read-message windows it opens must take input while it is up.
    notice.setWindowModality(Qt::NonModal);
    runShown(notice);
    // Put back afterwards, so the previous window receives notifications again.
    board_->setNotificationWindow(before);
}

void WindowDialogs::openReadMessage(size_t slot, const ReceivedWords& words) {
    if (!board_) return;
    // Pointers to windows already deleted are null, and dropping them here keeps the list from
    // growing.
    std::erase_if(readWindows_, [](const QPointer<CReadWords>& w) { return w.isNull(); });
    // Built without a parent and never deleted here. Deletion is left to the window or to
    // closeReadWindows, and the QPointer notices either way.
    auto* window = new CReadWords(slot, words,
                                  ReadWords::Parts{board_->archive, board_->session, board_->server,
                                                   prompts_, board_->clock, board_->messageSlots});
    readWindows_.emplace_back(window);
    window->show();
    window->raise();
    window->activateWindow();
}

void WindowDialogs::runSendMessage(std::string_view id, std::string_view name) {
    if (!board_) return;
    CSendWords dialog(id, name, board_->clock,
                      SendWords::Parts{board_->archive, board_->session, board_->server, prompts_});
    runModal(dialog);
}

void WindowDialogs::runMessageManager() {
    if (!board_) return;
    CWordsManager manager(board_->archive, prompts_);
    if (manager.hasMessages()) runModal(manager);
}

// Only the windows still alive and visible, in the order they were opened.
std::vector<CReadWords*> WindowDialogs::readWindows() const {
    std::vector<CReadWords*> open;
    for (const auto& window : readWindows_) {
        if (window && window->isVisible()) open.push_back(window.data());
    }
    return open;
}

void WindowDialogs::closeReadWindows() {
    // Gone now, not at the next turn of an event loop that may never come: they work on the core.
    for (const auto& window : readWindows_) {
        if (!window) continue;
        // With delete-on-close off, close() schedules no deferred delete. The unique_ptr below is
        // then the one deletion, at the end of this iteration.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->close();
        std::unique_ptr<CReadWords> closed(window.data());
    }
    // Every pointer in the list is now either null or deleted.
    readWindows_.clear();
}

}  // namespace jov::client
