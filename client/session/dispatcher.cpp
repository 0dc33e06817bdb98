// The dispatch loop and the client's reaction to every server command.
#include "client/session/dispatcher.h"

#include <algorithm>

#include "client/session/client_core.h"
#include "client/session/protocol/protocol.h"
#include "client/workspace/texts.h"
#include "platform/text/fields.h"

namespace jov::client {

using text::trimLeadingSpaces;

namespace {

// Commands of the login and the message board: they act without a conference window.
bool actsWithoutConferenceWindow(const protocol::ServerCommandBody& body) {
    // These are the login answers and the message-board commands. dispatch carries them out even
    // while the conference window is closed; all other reactions wait for the window.
    return std::holds_alternative<protocol::LoginAccepted>(body) ||
           std::holds_alternative<protocol::LoginRefused>(body) ||
           std::holds_alternative<protocol::IdInUse>(body) ||
           std::holds_alternative<protocol::UnreadNotices>(body) ||
           std::holds_alternative<protocol::NoUnreadMessages>(body) ||
           std::holds_alternative<protocol::StoredMessage>(body) ||
           std::holds_alternative<protocol::MessageGone>(body);
}

// The room changes of command 28.
bool isRoomChange(const protocol::ServerCommandBody& body) {
    // A block whose next command is one of these four is abandoned when the room table is empty.
    // The rest of that block is dropped with it.
    return std::holds_alternative<protocol::RoomClosed>(body) ||
           std::holds_alternative<protocol::RoomHostRenamed>(body) ||
           std::holds_alternative<protocol::MemberJoined>(body) ||
           std::holds_alternative<protocol::HostJoined>(body);
}

}  // namespace

void Dispatcher::dispatch(std::string_view block) {
    // Without a zero byte, find gives npos and substr keeps the whole block.
    block = block.substr(0, block.find('\0'));
    while (!block.empty()) {
        const auto command = protocol::parseServerCommand(block);
        // A return here, and at the checks below, ends the whole block, not just this command.
        if (!command) return;  // unknown start: the rest of the block is dropped
        if (std::holds_alternative<protocol::UnknownVariant>(command->body)) return;
        if (isRoomChange(command->body) && core_.tables().rooms.empty()) return;
        // A command whose reaction is skipped still consumes its length below, so the commands
        // after it are still read.
        if (core_.conferenceWindowOpen() || actsWithoutConferenceWindow(command->body)) {
            // std::visit calls the operator() overload that matches the parsed body's type.
            std::visit(*this, command->body);
        }
        // A command that reaches or passes the end ends the loop. For example, with 30 characters
        // left and a command of length 30, it returns instead of removing the prefix.
        if (command->length >= block.size()) return;
        block.remove_prefix(command->length);
    }
}

// Login and stored messages.

void Dispatcher::operator()(const protocol::LoginAccepted& c) {
    // The name is stored with leading spaces trimmed. With unread messages the client asks for
    // their notices and posts UnreadMessagesFollow; otherwise login is reported complete at once.
    core_.session().ownName = trimLeadingSpaces(c.name);
    if (c.unreadCount != 0) {
        sendCommand(core_.outside().server, protocol::requestUnreadNotices());
        core_.outside().notices.post(LinkNotice::UnreadMessagesFollow, 0);
    } else {
        core_.outside().notices.post(LinkNotice::LoginComplete, 0);
    }
}

void Dispatcher::operator()(const protocol::LoginRefused&) {
    core_.outside().notices.post(LinkNotice::WrongIdOrPassword, 0);
}

void Dispatcher::operator()(const protocol::IdInUse&) {
    core_.outside().notices.post(LinkNotice::IdInUse, 0);
}

void Dispatcher::operator()(const protocol::UnreadNotices& c) {
    auto& notices = core_.unreadNotices();
    // Notices are appended, so the core's list grows over every UnreadNotices command rather than
    // being replaced.
    for (const auto& n : c.notices) {
        notices.push_back({n.senderId, n.senderName, n.date, n.time, n.flag});
    }
    // Modal: the rest of the block is dispatched once the notice dialog has closed.
    const std::vector<WordsNotice> shown = notices;
    // The dialog receives a separate copy of the whole list, not a reference into unreadNotices().
    core_.outside().dialogs.runUnreadNotice(shown);
}

void Dispatcher::operator()(const protocol::NoUnreadMessages&) {
    core_.outside().notices.post(LinkNotice::LoginComplete, 0);
}

void Dispatcher::operator()(const protocol::StoredMessage& c) {
    // Every stored message goes into the read-message slots. Only one marked requested posts the
    // arrival notice with argument 1, the same notice MessageGone posts.
    core_.readMessages().arrive(c);
    if (c.requested) core_.outside().notices.post(LinkNotice::RequestedMessageArrived, 1);
}

void Dispatcher::operator()(const protocol::MessageGone&) {
    core_.outside().notices.post(LinkNotice::RequestedMessageArrived, 1);
}

// Directory.

void Dispatcher::operator()(const protocol::OnlineUsers& c) {
    core_.directory().replaceOnlineUsers(c.users);
    // An online-user list is followed by a request for the rooms, the next step of the start-up
    // chain.
    core_.meeting().RequestRooms();
}

void Dispatcher::operator()(const protocol::Rooms& c) {
    core_.directory().replaceRooms(c.rooms);
    auto& session = core_.session();
    // The flag lets only the first room list ask for members; later room lists just replace the
    // room table.
    if (!session.memberListRequested) {
        session.memberListRequested = true;
        core_.meeting().RequestMembers();
    }
}

void Dispatcher::operator()(const protocol::NoRooms&) {
    core_.directory().clearRooms();
}

void Dispatcher::operator()(const protocol::UserOnline& c) {
    core_.directory().AddOnlineUser(c.id, c.name);
}

void Dispatcher::operator()(const protocol::UserOffline& c) {
    // A user going offline is taken out of the member list first, then out of the online users.
    core_.directory().RemoveMember(c.id);
    core_.directory().RemoveOnlineUser(c.id);
}

void Dispatcher::operator()(const protocol::RoomClosed& c) {
    core_.directory().RemoveRoom(c.hostId);
    // The offline flag means the host also left the server, so he is dropped from the online users
    // too.
    if (c.offline) core_.directory().RemoveOnlineUser(c.hostId);
}

void Dispatcher::operator()(const protocol::RoomHostRenamed& c) {
    core_.directory().renameRoomHost(c.hostId, c.hostName);
}

void Dispatcher::operator()(const protocol::MemberJoined& c) {
    // A member who came from his own room closes that room before he is added.
    if (c.leftOwnRoom) core_.directory().RemoveRoom(c.id);
    core_.directory().AddMember(c.id, c.name);
}

void Dispatcher::operator()(const protocol::HostJoined& c) {
    core_.directory().ChangeRoomHost(c.oldHostId, c.newHostId, c.newHostName);
    // The old host joins as a member after his room passes to the new host.
    core_.directory().AddMember(c.oldHostId, c.oldHostName);
}

void Dispatcher::operator()(const protocol::UnknownVariant&) {}

// The own meeting.

void Dispatcher::operator()(const protocol::CreateAnswer& c) {
    const auto& session = core_.session();
    auto& state = core_.meetingState();
    auto& display = core_.display();
    // The wait timer stops whatever the answer. A variant other than '1' or '0' does nothing more.
    core_.outside().timers.stop(TimerId::CreateWait);
    if (c.variant == '1') {
        core_.chat().AppendSystemText(gbk(texts::kCreateRefused));
        state.creationRefused();
        display.SetIdleButtons();
    } else if (c.variant == '0') {
        display.SetMeetingTitle(state.meetingName());
        // On acceptance the user hosts the meeting, is its first member, and his room is listed
        // under the trimmed meeting name.
        state.hostOwnMeeting(session.ownId, session.ownName);
        display.SetHostButtons();
        core_.directory().startMembers(session.ownId, session.ownName);
        core_.directory().AddRoom(session.ownId, session.ownName,
                                  trimLeadingSpaces(state.meetingName()));
        core_.directory().ShowRooms();
        core_.directory().ShowMembers();
    }
}

void Dispatcher::operator()(const protocol::MeetingEnded& c) {
    // Cleared as when the user is sent out: his members' media go, and a later meeting asks
    // for its member list and endpoints again.
    core_.meeting().leaveLocally();
    // With code16 set, the user's own room is also taken off the room table.
    if (c.code16) core_.directory().RemoveRoom(core_.session().ownId);
}

void Dispatcher::operator()(const protocol::Members& c) {
    auto& session = core_.session();
    auto& state = core_.meetingState();
    // Outside a meeting a list is only his when he is joining one (its host is known by then);
    // a list that crossed his leaving would make him a member again.
    if (!state.inMeeting() && state.hostId().empty()) return;
    if (!state.inMeeting()) {
        // Entering from outside marks him a member: Leave becomes available and Create does not.
        state.joinAsMember();
        core_.display().setEnabled(SkinButton::LeaveMeeting, true);
        core_.display().setEnabled(SkinButton::CreateMeeting, false);
    }
    core_.directory().replaceMembers(c.members);
    const auto& candidate = state.candidate();
    // Only a host with a nonempty list checks his candidate. Without one he is told none is named
    // yet; if the candidate's ID (compared by sameId) is not in the list, he is told the candidate
    // left.
    if (state.hosting() && !c.members.empty()) {
        if (!candidate.set) {
            core_.chat().AppendSystemText(gbk(texts::kNoCandidateYet));
        } else if (std::none_of(c.members.begin(), c.members.end(),
                                [&](const auto& m) { return text::sameId(m.id, candidate.id); })) {
            core_.chat().AppendSystemText(gbk(texts::kCandidateLeft));
        }
    }
    // Endpoints are asked for once per meeting: the flag is set here, and hosts never ask.
    if (!session.mediaRequested && !state.hosting()) {
        session.mediaRequested = true;
        core_.meeting().RequestMediaEndpoints();
    }
}

void Dispatcher::operator()(const protocol::NoOtherMembers&) {
    core_.directory().showHostOnly();
    // With no other members left, any named candidate is dropped.
    core_.meetingState().dropCandidate();
}

void Dispatcher::operator()(const protocol::MemberLeft& c) {
    core_.directory().RemoveMember(c.id);
    if (c.offline) core_.directory().RemoveOnlineUser(c.id);
    core_.directory().ShowMembers();
}

void Dispatcher::operator()(const protocol::HostChanged& c) {
    // The old host leaves the member list before the meeting state and the room table take the new
    // host.
    core_.directory().RemoveMember(c.oldHostId);
    core_.meetingState().hostChanged(c.newHostId, c.newHostName);
    core_.directory().ChangeRoomHost(c.oldHostId, c.newHostId, c.newHostName);
    if (c.offline) core_.directory().RemoveOnlineUser(c.oldHostId);
    core_.directory().ShowMembers();
}

void Dispatcher::operator()(const protocol::BecameHost& c) {
    const auto& session = core_.session();
    // The own buttons and state switch to hosting before the room table names him as host.
    core_.directory().RemoveMember(c.oldHostId);
    core_.display().SetHostButtons();
    core_.meetingState().becomeHost(session.ownId, session.ownName);
    core_.chat().AppendSystemText(gbk(texts::kBecameHost));
    core_.directory().ChangeRoomHost(c.oldHostId, session.ownId, session.ownName);
    if (c.offline) core_.directory().RemoveOnlineUser(c.oldHostId);
    core_.directory().ShowMembers();
}

void Dispatcher::operator()(const protocol::RoomOpened& c) {
    core_.directory().AddRoom(c.hostId, c.hostName, c.roomName);
}

void Dispatcher::operator()(const protocol::ApplicationAccepted& c) {
    auto& session = core_.session();
    auto& state = core_.meetingState();
    core_.outside().timers.stop(TimerId::StartupLock);
    if (state.hosting()) {
        // A host who leaves hands over his room: alone (one entry or none) his room is removed;
        // otherwise it passes to the successor.
        if (core_.tables().members.size() <= 1) {
            core_.directory().RemoveRoom(session.ownId);
        } else {
            core_.directory().ChangeRoomHost(session.ownId, c.successorId, c.successorName);
        }
    }
    if (state.inMeeting()) {
        // The current meeting is left locally before the pending room becomes the current one.
        core_.meeting().leaveLocally();
        state.enterPendingRoom();
    }
    core_.display().SetMemberButtons();
    core_.display().SetMeetingTitle(state.meetingName());
    state.joinAsMember();
    if (core_.applications().dialogExists()) core_.applications().close();
    // The flag is set so a later room list asks for nothing; the member list is requested directly
    // here.
    session.memberListRequested = true;
    core_.meeting().RequestMembers();
}

void Dispatcher::operator()(const protocol::ApplicationRefused&) {
    auto& state = core_.meetingState();
    core_.outside().timers.stop(TimerId::StartupLock);
    core_.chat().AppendSystemText(gbk(texts::kApplicationRefused));
    // Outside a meeting the refusal returns him to idle and asks for rooms again; inside one, only
    // Apply is re-enabled.
    if (!state.inMeeting()) {
        state.applicationRefused();
        core_.display().SetMeetingTitle(state.meetingName());
        core_.display().SetIdleButtons();
        core_.meeting().RequestRooms();
    } else {
        core_.display().setEnabled(SkinButton::Apply, true);
    }
}

void Dispatcher::operator()(const protocol::Application& c) {
    RequestRecord record;
    record.id = c.applicantId;
    record.name = c.applicantName;
    record.date = c.date;
    record.time = c.time;
    record.content = c.text;
    // The applicant's fields are copied into a record and queued for the application dialog.
    core_.applications().arrive(std::move(record));
}

void Dispatcher::operator()(const protocol::Invitation& c) {
    RequestRecord record;
    record.id = c.hostId;
    record.name = c.hostName;
    record.date = c.date;
    record.time = c.time;
    // The meeting name is trimmed; an application record never sets a meeting.
    record.meeting = trimLeadingSpaces(c.meetingName);
    record.content = c.text;
    core_.invitations().arrive(std::move(record));
}

void Dispatcher::operator()(const protocol::InviteeJoined& c) {
    // Settles the first still-pending invitation sent to that ID, then adds the invitee as a
    // member.
    core_.sentInvitations().settleFirstPending(c.id, InvitationState::Accepted);
    core_.directory().AddMember(c.id, c.name);
}

void Dispatcher::operator()(const protocol::InviteeRefused& c) {
    core_.sentInvitations().settleFirstPending(c.id, InvitationState::Refused);
}

void Dispatcher::operator()(const protocol::InviteeHostJoined& c) {
    core_.sentInvitations().settleFirstPending(c.inviteeId, InvitationState::Accepted);
    // The invitee was hosting a room: it passes to its new host before the invitee is added as a
    // member.
    core_.directory().ChangeRoomHost(c.inviteeId, c.newHostId, c.newHostName);
    core_.directory().AddMember(c.inviteeId, c.inviteeName);
}

void Dispatcher::operator()(const protocol::JoinedByInvitation& c) {
    auto& session = core_.session();
    core_.meetingState().joinAsMember();
    core_.display().SetMemberButtons();
    // Unlike ApplicationAccepted, the flag is cleared, so a later room list asks for members
    // again. Members are also requested directly below.
    session.memberListRequested = false;
    if (c.leftOwnRoom) core_.directory().RemoveRoom(session.ownId);
    core_.meeting().RequestMembers();
}

void Dispatcher::operator()(const protocol::SentOut&) {
    // Left as in MeetingEnded, then told, then the room list is asked for again.
    core_.meeting().leaveLocally();
    core_.chat().AppendSystemText(gbk(texts::kSentOut));
    core_.meeting().RequestRooms();
}

// Chat and notices.

void Dispatcher::operator()(const protocol::ChatLine& c) {
    // The line is closed with CRLF and shown in red.
    core_.chat().AppendChatText(c.text + "\r\n", kRed);
}

void Dispatcher::operator()(const protocol::SystemNotice& c) {
    // The notice text fills the format's single string argument.
    core_.chat().AppendSystemText(
        text::formatPrintf(gbk(texts::kSystemNoticeFormat).c_str(), c.text.c_str()));
}

// Media endpoints.

void Dispatcher::operator()(const protocol::MediaEndpoints& c) {
    // Each endpoint is wired in received order. Own transmission is considered only after all of
    // them are wired.
    for (const auto& entry : c.entries) core_.media().WireMember(entry);
    core_.media().startOwnTransmissionIfNeeded();
}

}  // namespace jov::client
