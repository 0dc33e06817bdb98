// Assembly of the client core, its start-up, buttons, timers and teardown.
#include "client/session/client_core.h"

#include "client/session/dispatcher.h"
#include "client/session/protocol/protocol.h"
#include "client/workspace/texts.h"
#include "platform/text/fields.h"

namespace jov::client {

// Members are built in the header's declaration order, not this list's order. Each part here takes
// references only to members declared above it; for example, directory_ gets media_, and
// invitations_ gets meeting_. Reordering the header's members could hand a constructor a reference
// to a member not yet built.
ClientCore::ClientCore(const Outside& outside)
    : out_(outside),
      display_(outside.view),
      media_(session_, meetingState_, tables_, display_, outside.view, outside.engines,
             outside.prompts),
      directory_(session_, meetingState_, tables_, sentInvitations_, media_, outside.view),
      chat_(session_, meetingState_, directory_, outside.view, outside.server, outside.engines),
      applications_(outside.dialogs.applicationQueue(), outside.timers, outside.prompts,
                    outside.server),
      meeting_(Meeting::Parts{session_, meetingState_, directory_, display_, sentInvitations_,
                              outside.view, outside.server, outside.prompts, outside.dialogs,
                              applications_, outside.timers, outside.clock}),
      invitations_(outside.dialogs.invitationQueue(), outside.timers, outside.prompts,
                   InvitationQueue::Parts{session_, meetingState_, directory_, display_, meeting_,
                                          outside.server, outside.dialogs}),
      panes_(session_, meetingState_, tables_, media_, outside.engines, outside.view,
             outside.prompts),
      readMessages_(outside.dialogs, outside.prompts) {}

void ClientCore::setLogin(int32_t userNumber, std::string_view serverAddress,
                          std::string_view lanAddress) {
    // The number is padded to width 8, so 1234 becomes "    1234" with four leading spaces. This
    // is the form in which IDs are stored and compared.
    session_.ownId = text::formatNumber(userNumber, 8);
    session_.serverAddress = serverAddress;
    session_.ownLanAddress = lanAddress;
}

void ClientCore::DispatchServerText(std::string_view block) {
    // Each block gets a fresh Dispatcher holding only a reference to this core, so no parsing
    // state carries from one block to the next.
    Dispatcher(*this).dispatch(block);
}

void ClientCore::startConferenceWindow() {
    windowOpen_ = true;
    // The sent-invitation table and the media flag are reset before asking for online users. The
    // reply chain that follows (users → rooms → members → media endpoints) then runs as at a fresh
    // start, and a new member list asks for endpoints again.
    sentInvitations_.clear();
    session_.mediaRequested = false;
    sendCommand(out_.server, protocol::requestOnlineUsers());
    display_.SetMeetingTitle(gbk(texts::kNotInMeeting));
    display_.SetVideoLabel(0, session_.ownName);
    media_.startUp();
    // The invitation countdown ticks every 2000 ms; the keep-alive uses the protocol's own period.
    out_.timers.start(TimerId::InvitationCountdown, 2000);
    out_.timers.start(TimerId::KeepAlive, protocol::kKeepAlivePeriodMs);
    display_.SetIdleButtons();
    panes_.freeLargePositions();
    meeting_.startStartupLock();
}

bool ClientCore::othersInMeeting() const {
    // The member table includes the own entry. A host alone therefore has size 1 and gets false;
    // file sending and screen capture need at least one other member.
    return meetingState_.inMeeting() && tables_.members.size() > 1;
}

void ClientCore::pressButton(SkinButton button) {
    // Invite skips the enabled check so a host can invite whatever state its skin button shows.
    // Every other button that is shown disabled returns here without acting.
    if (button != SkinButton::Invite && !display_.enabled(button)) return;
    switch (button) {
        case SkinButton::SendChat:
            break;  // needs the input: sendChat
        case SkinButton::CreateMeeting:
            meeting_.create();
            break;
        case SkinButton::SendOut:
            meeting_.sendOut();
            break;
        case SkinButton::Apply:
            meeting_.apply();
            break;
        case SkinButton::LeaveMeeting:
            meeting_.leave();
            break;
        case SkinButton::LeaveMessage:
            meeting_.leaveMessage();
            break;
        case SkinButton::CandidateHost:
            meeting_.nameCandidate();
            break;
        case SkinButton::Invite:
            meeting_.invite();
            break;
        case SkinButton::SendFile:
            if (othersInMeeting()) out_.engines.fileTransferShow();
            break;
        case SkinButton::ScreenCapture:
            if (!othersInMeeting()) break;
            // The screen sender needs a display of at least 24 bits per pixel. For example, a
            // 16-bit display gets the depth message and sending does not start.
            if (out_.view.displayColourDepth() < 24) {
                out_.prompts.tell(gbk(texts::kScreenDepthTooLow));
            } else {
                out_.engines.screenCaptureStartSend();
            }
            break;
        case SkinButton::Speaker:
            // Speaker mute only flips the flag and the button's look; unlike the microphone, no
            // engine call is made here.
            speakerMuted_ = !speakerMuted_;
            out_.view.showMuted(button, speakerMuted_);
            break;
        case SkinButton::Microphone:
            microphoneMuted_ = !microphoneMuted_;
            out_.engines.speechMuteMicrophone(microphoneMuted_);
            out_.view.showMuted(button, microphoneMuted_);
            break;
    }
}

// Routes each timer to the part that owns it. Login is handled elsewhere, so it does nothing here.
void ClientCore::onTimer(TimerId timer) {
    switch (timer) {
        case TimerId::Login:
            break;  // the login dialog's own timer (LoginSequence)
        case TimerId::CreateWait:
            meeting_.onCreateWaitTick();
            break;
        case TimerId::StartupLock:
            meeting_.onStartupLockTick();
            break;
        case TimerId::InvitationCountdown:
            meeting_.onInvitationCountdownTick();
            break;
        case TimerId::KeepAlive: {
            // The server sends no keep-alive: only our sends can find a dead link.
            const SendResult result = sendCommand(out_.server, protocol::keepAlive());
            // Only send errors the protocol counts as ending the session tear down. Any other
            // failure leaves the link open, and the next tick tries again.
            if (!result.ok && protocol::keepAliveFailureEndsSession(result.error)) teardown();
            break;
        }
        case TimerId::ApplicationQueue:
            applications_.tick();
            break;
        case TimerId::InvitationQueue:
            invitations_.tick();
            break;
    }
}

void ClientCore::userExit() {
    // Cleared before teardown so that, even when teardown returns early for a link already gone,
    // the dispatcher stops reacting to non-login commands.
    windowOpen_ = false;
    applications_.close();
    invitations_.close();
    teardown();
}

void ClientCore::teardown() {
    // When the program reports no connected link, nothing is done: no disconnect message, no media
    // teardown and no program end.
    if (!out_.program.linkConnected()) return;
    // The link is closed first, then the flag is cleared, the user is told, the media are torn
    // down, and the program ends last.
    out_.program.closeLink();
    windowOpen_ = false;
    out_.prompts.tell(gbk(texts::kDisconnected));
    media_.teardown();
    out_.program.endProgram();
}

}  // namespace jov::client
