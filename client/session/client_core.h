// The client core: the session state, the directory tables, the meeting life cycle, the chat,
// the media wiring and the side dialogs' logic, reached from the server link (DispatchServerText),
// the conference window's buttons and timers, and the side dialogs. It speaks to the outside only
// through the interfaces in `Outside`; the window client and the headless client implement them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/dialogs/application_queue.h"
#include "client/dialogs/invitation_queue.h"
#include "client/dialogs/message_archive.h"
#include "client/dialogs/read_message_slots.h"
#include "client/dialogs/side_dialogs.h"
#include "client/session/server_sender.h"
#include "client/workspace/chat.h"
#include "client/workspace/conference_display.h"
#include "client/workspace/conference_view.h"
#include "client/workspace/directory.h"
#include "client/workspace/media_engines.h"
#include "client/workspace/media_wiring.h"
#include "client/workspace/meeting.h"
#include "client/workspace/meeting_state.h"
#include "client/workspace/prompts.h"
#include "client/workspace/sent_invitations.h"
#include "client/workspace/session_state.h"
#include "client/workspace/timers.h"
#include "client/workspace/video_panes.h"
#include "platform/time/clock.h"

namespace jov::client {

struct Outside {
    ServerSender& server;
    NotificationWindow& notices;
    ConferenceView& view;
    Prompts& prompts;
    SideDialogs& dialogs;
    MediaEngines& engines;
    Timers& timers;
    ProgramControl& program;
    Clock& clock;
};

class ClientCore {
  public:
    explicit ClientCore(const Outside& outside);
    ClientCore(const ClientCore&) = delete;
    ClientCore& operator=(const ClientCore&) = delete;

    // What the login dialog writes: the own ID ("%8d" of the number), the server address and
    // the own LAN address.
    void setLogin(int32_t userNumber, std::string_view serverAddress, std::string_view lanAddress);

    // One received block from the server link (text up to its first zero byte is used).
    void DispatchServerText(std::string_view block);

    // The conference window's start-up: asks for the online users, titles, starts the engines
    // and the timers 11, 12 and 2, and sets the idle buttons. The shell then binds the media
    // sockets (bindMediaSockets) and starts their announcement timers.
    void startConferenceWindow();
    bool conferenceWindowOpen() const { return windowOpen_; }
    // A skin button was pressed (a disabled button does not act; invite acts for a host).
    void pressButton(SkinButton button);
    // The send button or Enter, with the chat input's text and the IDs of the members checked
    // in the member list (none: the line goes to the whole meeting).
    void sendChat(std::string_view input, std::span<const std::string> recipients = {}) {
        chat_.send(input, recipients);
    }
    void onTimer(TimerId timer);
    // The exit button or the tray's exit command: no more reactions, the queue dialogs go, and
    // the teardown runs.
    void userExit();
    // The one teardown: also run when the server closes the link (message 2027) or a
    // keep-alive fails.
    void teardown();

    SessionState& session() { return session_; }
    const MeetingState& meetingState() const { return meetingState_; }
    MeetingState& meetingState() { return meetingState_; }
    const DirectoryTables& tables() const { return tables_; }
    Directory& directory() { return directory_; }
    ConferenceDisplay& display() { return display_; }
    const ConferenceDisplay& display() const { return display_; }
    MediaWiring& media() { return media_; }
    SentInvitationTable& sentInvitations() { return sentInvitations_; }
    Meeting& meeting() { return meeting_; }
    VideoPanes& panes() { return panes_; }
    Chat& chat() { return chat_; }
    ApplicationQueue& applications() { return applications_; }
    InvitationQueue& invitations() { return invitations_; }
    ReadMessageSlots& readMessages() { return readMessages_; }
    // The message board's files; the shell opens it with its folder at start-up.
    MessageArchive& archive() { return archive_; }
    std::vector<WordsNotice>& unreadNotices() { return unreadNotices_; }
    const Outside& outside() const { return out_; }
    bool speakerMuted() const { return speakerMuted_; }
    bool microphoneMuted() const { return microphoneMuted_; }

  private:
    bool othersInMeeting() const;

    Outside out_;
    SessionState session_;
    MeetingState meetingState_;
    DirectoryTables tables_;
    SentInvitationTable sentInvitations_;
    ConferenceDisplay display_;
    MediaWiring media_;
    Directory directory_;
    Chat chat_;
    ApplicationQueue applications_;
    Meeting meeting_;
    InvitationQueue invitations_;
    VideoPanes panes_;
    ReadMessageSlots readMessages_;
    MessageArchive archive_;
    std::vector<WordsNotice> unreadNotices_;
    bool windowOpen_ = false;
    bool speakerMuted_ = false;
    bool microphoneMuted_ = false;
};

}  // namespace jov::client
