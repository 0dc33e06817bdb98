// Button actions, timers and named requests of the meeting life cycle.
#include "client/workspace/meeting.h"

#include "client/session/protocol/protocol.h"
#include "client/workspace/texts.h"
#include "platform/text/fields.h"

namespace jov::client {

using text::sameId;

namespace {
// The tick interval in milliseconds for the create-wait and start-up lock timers.
constexpr int kOneSecond = 1000;
}

void Meeting::enableCreateAndApply() {
    p_.display.setEnabled(SkinButton::CreateMeeting, true);
    p_.display.setEnabled(SkinButton::Apply, true);
}

void Meeting::create() {
    // A disabled Create does nothing. Create and Apply both go off while the dialog is open, so
    // neither can start twice.
    if (!p_.display.enabled(SkinButton::CreateMeeting)) return;
    p_.display.setEnabled(SkinButton::CreateMeeting, false);
    p_.display.setEnabled(SkinButton::Apply, false);
    const auto input = p_.dialogs.runCreateMeeting();
    // A cancelled dialog restores both buttons.
    if (!input) {
        enableCreateAndApply();
        return;
    }
    sendCommand(p_.server,
                protocol::createMeeting(p_.session.ownName, input->name, input->introduction));
    p_.state.proposeMeeting(input->name, input->introduction);
    // The counter restarts at 0, so the timer re-enables the buttons on its eleventh tick.
    createWait_ = 0;
    p_.timers.start(TimerId::CreateWait, kOneSecond);
}

void Meeting::apply() {
    if (!p_.display.enabled(SkinButton::Apply)) return;
    p_.display.setEnabled(SkinButton::Apply, false);
    p_.display.setEnabled(SkinButton::CreateMeeting, false);
    const auto row = p_.view.selectedRoom();
    // Goes through roomAtRow because hidden rooms make view rows differ from table indices.
    const MeetingRoom* chosen = row ? p_.directory.roomAtRow(*row) : nullptr;
    std::string_view refusal;
    if (chosen == nullptr) {
        refusal = texts::kChooseRoom;
    } else if (sameId(chosen->hostId, p_.state.hostId()) && p_.state.inMeeting()) {
        refusal = texts::kAlreadyInMeeting;
    }
    if (!refusal.empty()) {
        p_.prompts.tell(gbk(refusal));
        p_.display.setEnabled(SkinButton::Apply, true);
        // On refusal Apply comes back, and Create comes back only outside a meeting.
        if (!p_.state.inMeeting()) p_.display.setEnabled(SkinButton::CreateMeeting, true);
        return;
    }
    // The room is copied, so the request and applyTo use a value that does not depend on the room
    // table.
    const MeetingRoom room = *chosen;
    sendCommand(p_.server, protocol::applyToJoin(room.hostId, p_.session.ownId, p_.session.ownName,
                                                 gbk(protocol::kApplyTextUtf8)));
    p_.state.applyTo(room);
    // On success the buttons stay off, and onStartupLockTick turns them back on.
    p_.timers.start(TimerId::StartupLock, kOneSecond);
}

void Meeting::invite() {
    if (!p_.state.hosting()) return;
    const std::vector<size_t> checked = p_.view.checkedOnlineUsers();
    const size_t members = p_.directory.tables().members.size();
    // The free places are the capacity minus the current records, floored at 0, which avoids
    // unsigned wrap. For example, 3 members leave kMeetingCapacity − 3 places.
    const size_t places = members < kMeetingCapacity ? kMeetingCapacity - members : 0;
    // The count check uses every checked row, including rows that are skipped below.
    if (checked.size() > places) {
        p_.prompts.tell(gbk(texts::kTooManyInvitees));
        return;
    }
    if (checked.empty()) {
        p_.prompts.tell(gbk(texts::kChooseInvitees));
        return;
    }
    std::vector<std::string> invitees;
    for (size_t row : checked) {
        const OnlineUser* user = p_.directory.onlineUserAtRow(row);
        // Skipped: rows with no user, users who are already members, the user himself, and users
        // with a pending invitation.
        if (user == nullptr || p_.directory.findMember(user->id) != nullptr ||
            sameId(user->id, p_.session.ownId) || p_.sentInvitations.hasPending(user->id)) {
            continue;
        }
        // Each invitation carries the local date and time and starts its countdown at kCountdown.
        SentInvitation entry{user->id,
                             user->name,
                             p_.clock.date(),
                             p_.clock.time(),
                             InvitationState::Pending,
                             SentInvitationTable::kCountdown};
        // Only users that the table accepts are sent.
        if (p_.sentInvitations.add(std::move(entry))) invitees.push_back(user->id);
    }
    // When every checked row was skipped, no command is sent.
    if (invitees.empty()) {
        p_.prompts.tell(gbk(texts::kAlreadyInvited));
        return;
    }
    sendCommand(p_.server, protocol::invite(invitees));
}

void Meeting::sendOut() {
    if (!p_.display.enabled(SkinButton::SendOut)) return;
    p_.display.setEnabled(SkinButton::SendOut, false);
    const auto row = p_.view.selectedMember();
    // Row 0 is the host row, which ShowMembers puts first, so choosing it is refused as sending
    // oneself out. A row past the shown list sends nothing.
    if (!row) {
        p_.prompts.tell(gbk(texts::kChooseMemberToSendOut));
    } else if (*row == 0) {
        p_.prompts.tell(gbk(texts::kCannotSendOutSelf));
    } else if (const auto member = p_.directory.memberRow(*row)) {
        sendCommand(p_.server, protocol::sendOut(member->id));
    }
    // SendOut comes back on every path, so turning it off only blocks re-entry during the prompt.
    p_.display.setEnabled(SkinButton::SendOut, true);
}

void Meeting::nameCandidate() {
    if (!p_.state.hosting() || !p_.display.enabled(SkinButton::CandidateHost)) return;
    p_.display.setEnabled(SkinButton::CandidateHost, false);
    const auto row = p_.view.selectedMember();
    // Row 0 (the host's own row) and rows past the list both lead to the prompt.
    const auto member = row && *row >= 1 ? p_.directory.memberRow(*row) : std::nullopt;
    if (!member) {
        p_.prompts.tell(gbk(texts::kChooseCandidate));
    } else {
        sendCommand(p_.server, protocol::nameCandidateHost(member->id, member->name));
        p_.state.nameCandidate(member->id, member->name);
    }
    // CandidateHost comes back on every path, whether or not a candidate was named.
    p_.display.setEnabled(SkinButton::CandidateHost, true);
}

void Meeting::leave() {
    if (!p_.display.enabled(SkinButton::LeaveMeeting)) return;
    p_.display.setEnabled(SkinButton::LeaveMeeting, false);
    const std::string& ownId = p_.session.ownId;
    // The own record counts too, so more than one record means someone else is present.
    const bool othersPresent = p_.directory.tables().members.size() > 1;
    if (p_.state.hosting() && othersPresent) {
        if (!p_.prompts.askYesNo(gbk(texts::kLeaveWithMembers), texts::kCaptionNotice)) {
            p_.display.setEnabled(SkinButton::LeaveMeeting, true);
            return;
        }
        const CandidateHost successor = p_.state.candidate();
        // A host with others present must have named a candidate other than himself. The local
        // state is cleared first, and then the handing-over command is sent.
        if (!successor.set || sameId(successor.id, ownId)) {
            p_.prompts.tell(gbk(texts::kNameCandidateFirst), texts::kCaptionNotice);
            p_.display.setEnabled(SkinButton::LeaveMeeting, true);
            return;
        }
        leaveLocally();
        sendCommand(p_.server,
                    protocol::leaveMeetingHandingOver(ownId, successor.id, successor.name));
        return;
    }
    if (p_.state.hosting()) {
        // A host who is alone also drops his own room from the room table.
        p_.directory.RemoveRoom(ownId);
        leaveLocally();
        sendCommand(p_.server, protocol::leaveMeetingAlone(ownId));
    } else if (p_.state.inMeeting()) {
        // The command is built from the host ID before leaveLocally calls state.leave().
        const auto leaving = protocol::leaveMeetingAsMember(ownId, p_.state.hostId());
        leaveLocally();
        sendCommand(p_.server, leaving);
    } else {
        // Outside a meeting only the local reset runs, and nothing is sent.
        leaveLocally();
    }
}

void Meeting::leaveLocally() {
    // Hosting is read before state.leave(), and this decides whether invitations and the
    // applications view are cleaned up afterwards.
    const bool hosted = p_.state.hosting();
    p_.directory.ClearMeeting();
    p_.state.leave();
    p_.display.SetIdleButtons();
    p_.display.SetMeetingTitle(p_.state.meetingName());
    if (hosted) {
        p_.sentInvitations.clear();
        p_.applications.close();
    }
}

void Meeting::leaveMessage() {
    // Works only while the online-user tab shows, since the selection read belongs to that list.
    if (p_.view.currentListTab() != ListTab::OnlineUsers) {
        p_.prompts.tell(gbk(texts::kShowOnlineUsersFirst));
        return;
    }
    const auto row = p_.view.selectedOnlineUser();
    const OnlineUser* user = row ? p_.directory.onlineUserAtRow(*row) : nullptr;
    if (user == nullptr) {
        p_.prompts.tell(gbk(texts::kChooseMessageRecipient));
    } else if (sameId(user->id, p_.session.ownId)) {
        p_.prompts.tell(gbk(texts::kNoMessageToSelf));
    } else {
        // The recipient is copied, so the dialog gets values that do not depend on the table.
        const OnlineUser recipient = *user;
        p_.dialogs.runSendMessage(recipient.id, recipient.name);
    }
}

// Locks Create and Apply until onStartupLockTick counts past 5.
void Meeting::startStartupLock() {
    p_.display.setEnabled(SkinButton::CreateMeeting, false);
    p_.display.setEnabled(SkinButton::Apply, false);
    p_.timers.start(TimerId::StartupLock, kOneSecond);
}

void Meeting::onCreateWaitTick() {
    // Stops on the eleventh tick and re-enables both buttons.
    if (++createWait_ > 10) {
        p_.timers.stop(TimerId::CreateWait);
        enableCreateAndApply();
    }
}

void Meeting::onStartupLockTick() {
    // Unlocks once the count passes 5.
    if (++startup_ > 5) {
        p_.timers.stop(TimerId::StartupLock);
        p_.display.setEnabled(SkinButton::Apply, true);
        // Create stays off inside a meeting, as everywhere else.
        if (!p_.state.inMeeting()) p_.display.setEnabled(SkinButton::CreateMeeting, true);
    }
}

void Meeting::onInvitationCountdownTick() {
    p_.sentInvitations.tick();
}

void Meeting::RequestRooms() {
    sendCommand(p_.server, protocol::requestRooms());
}

void Meeting::RequestMembers() {
    // Outside a meeting no request is sent. The request flag is cleared and the member view is
    // emptied instead.
    if (!p_.state.inMeeting()) {
        p_.session.memberListRequested = false;
        p_.directory.emptyMemberView();
        return;
    }
    sendCommand(p_.server, protocol::requestMemberList(p_.state.hostId()));
}

void Meeting::RequestMediaEndpoints() {
    // Sent whatever the meeting state is, with whatever host ID the state holds.
    sendCommand(p_.server, protocol::requestMediaEndpoints(p_.state.hostId()));
}

}  // namespace jov::client
