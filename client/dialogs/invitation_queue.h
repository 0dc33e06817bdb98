// The invitation-queue dialog's answers: refusing (44), and accepting, which may first leave
// or end the user's own meeting (43, 61, 62, 63) and may ask who takes his meeting over.
#pragma once

#include "client/dialogs/request_queue.h"
#include "client/session/server_sender.h"
#include "client/workspace/conference_display.h"
#include "client/workspace/directory.h"
#include "client/workspace/meeting.h"
#include "client/workspace/meeting_state.h"
#include "client/workspace/session_state.h"

namespace jov::client {

class InvitationQueue : public RequestQueue {
  public:
    struct Parts {
        const SessionState& session;
        MeetingState& state;
        Directory& directory;
        ConferenceDisplay& display;
        Meeting& meeting;
        ServerSender& server;
        SideDialogs& dialogs;
    };
    InvitationQueue(QueueDialogView& dialog, Timers& timers, Prompts& prompts, const Parts& parts)
        : RequestQueue(Kind::Invitations, dialog, timers, prompts), p_(parts) {}

    void accept();  // "接受邀请", the default button
    void refuse();  // "拒绝加入", also Esc

  private:
    void refuseRecord(const RequestRecord& invitation);
    void adopt(const RequestRecord& invitation);

    Parts p_;
};

}  // namespace jov::client
