// The meeting life cycle on the user's side: the buttons that create, join, leave and steer a
// meeting with their checks and messages, leaving a meeting on the user's side, the waits of
// timers 1 and 2, the countdown of sent invitations (timer 11), and the named requests to the
// server. Role, host, title and candidate change through MeetingState's steps.
#pragma once

#include <string>

#include "client/dialogs/application_queue.h"
#include "client/dialogs/side_dialogs.h"
#include "client/session/server_sender.h"
#include "client/workspace/conference_display.h"
#include "client/workspace/conference_view.h"
#include "client/workspace/directory.h"
#include "client/workspace/meeting_state.h"
#include "client/workspace/prompts.h"
#include "client/workspace/sent_invitations.h"
#include "client/workspace/session_state.h"
#include "client/workspace/timers.h"
#include "platform/time/clock.h"

namespace jov::client {

// A host's meeting holds him and up to seven members.
inline constexpr size_t kMeetingCapacity = 8;

class Meeting {
  public:
    struct Parts {
        SessionState& session;
        MeetingState& state;
        Directory& directory;
        ConferenceDisplay& display;
        SentInvitationTable& sentInvitations;
        ConferenceView& view;
        ServerSender& server;
        Prompts& prompts;
        SideDialogs& dialogs;
        ApplicationQueue& applications;
        Timers& timers;
        Clock& clock;
    };
    explicit Meeting(const Parts& parts) : p_(parts) {}

    // Skin buttons.
    void create();         // 21
    void apply();          // 23
    void invite();         // 34, host only
    void sendOut();        // 22
    void nameCandidate();  // 29, host only
    void leave();          // 24
    void leaveMessage();   // 26

    // The user is out of his meeting on his side, whatever takes him out (the leave button, an
    // accepted invitation or application, being sent out): the members' media are released,
    // the member view emptied, the role, host and candidate gone, the idle buttons and title
    // shown; a host's sent invitations end and his application queue closes. What to tell the
    // server is the caller's.
    void leaveLocally();

    // Start-up: create and apply stay disabled until timer 2 has ticked six times.
    void startStartupLock();
    void onCreateWaitTick();           // timer 1
    void onStartupLockTick();          // timer 2
    void onInvitationCountdownTick();  // timer 11

    void RequestRooms();
    void RequestMembers();
    void RequestMediaEndpoints();

    int createWaitCounter() const { return createWait_; }
    int startupCounter() const { return startup_; }

  private:
    void enableCreateAndApply();

    Parts p_;
    int createWait_ = 0;
    int startup_ = 0;
};

}  // namespace jov::client
