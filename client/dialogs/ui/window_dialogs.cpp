// The side dialogs of the window client.
#include "client/dialogs/ui/window_dialogs.h"

#include <QPointer>
#include <QTimer>

#include "client/dialogs/ui/choose_host_dialog.h"
#include "client/dialogs/ui/create_meeting_dialog.h"
#include "client/workspace/texts.h"
#include "platform/text/fields.h"

namespace jov::client {

void WindowDialogs::attachQueues(ApplicationQueue& applications, InvitationQueue& invitations) {
    applications_.setActions({[&applications] { applications.accept(); },
                              [&applications] { applications.refuse(); },
                              [&applications] { applications.close(); }});
    invitations_.setActions({[&invitations] { invitations.accept(); },
                             [&invitations] { invitations.refuse(); },
                             [&invitations] { invitations.close(); }});
}

int WindowDialogs::runModal(QDialog& dialog) {
    if (modalObserver_) {
        QPointer<QDialog> shown(&dialog);
        QTimer::singleShot(0, &dialog, [this, shown] {
            if (shown && shown->isVisible()) modalObserver_(*shown);
        });
    }
    return dialog.exec();
}

std::optional<CreateMeetingInput> WindowDialogs::runCreateMeeting() {
    CCreateMeeting dialog(prompts_);
    if (runModal(dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.entered();
}

ChooseHostResult WindowDialogs::runChooseHost(std::span<const ChooseHostLine> members,
                                              std::optional<size_t> ownIndex) {
    CChooseHost dialog(prompts_, members, ownIndex);
    runModal(dialog);
    return dialog.outcome();
}

void WindowDialogs::runUnreadNotice(std::span<const WordsNotice> notices) {
    std::string text = gbk("您有新的留言：") + "\r\n";
    for (const WordsNotice& notice : notices) {
        text += std::string(text::trimLeadingSpaces(notice.id)) + " " +
                std::string(text::trimLeadingSpaces(notice.name)) + "  " + notice.date + " " +
                notice.time + "\r\n";
    }
    prompts_.tell(text);
}

}  // namespace jov::client
