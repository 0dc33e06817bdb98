// The named steps of the meeting's life.
#include "client/workspace/meeting_state.h"

#include "client/workspace/texts.h"

namespace jov::client {

// Only the name and introduction are recorded; the role stays as it was until hostOwnMeeting or
// creationRefused answers.
void MeetingState::proposeMeeting(std::string_view name, std::string_view introduction) {
    meetingName_ = name;
    meetingIntroduction_ = introduction;
}

// The name and introduction stored by proposeMeeting stay; only the role and the host fields
// change.
void MeetingState::hostOwnMeeting(std::string_view ownId, std::string_view ownName) {
    role_ = Role::Host;
    hostId_ = ownId;
    hostName_ = ownName;
}

// Only the role is reset; the proposed name and introduction are left in place.
void MeetingState::creationRefused() {
    role_ = Role::None;
}

void MeetingState::applyTo(const MeetingRoom& room) {
    // Inside a meeting the current host and title stay untouched, since the user is still in that
    // meeting; enterPendingRoom copies the parked room later.
    if (inMeeting()) {
        pendingRoom_ = {room.name, room.hostId, room.hostName};
        return;
    }
    hostId_ = room.hostId;
    hostName_ = room.hostName;
    meetingName_ = room.name;
    // A room record carries no introduction, so none from an earlier meeting is kept.
    meetingIntroduction_.clear();
}

void MeetingState::applicationRefused() {
    meetingName_ = gbk(texts::kNotInMeeting);
    hostId_.clear();
    hostName_.clear();
}

// The pending room is copied but not cleared, and the role is left for joinAsMember to set.
void MeetingState::enterPendingRoom() {
    hostId_ = pendingRoom_.hostId;
    hostName_ = pendingRoom_.hostName;
    meetingName_ = pendingRoom_.name;
}

void MeetingState::joinAsMember() {
    role_ = Role::Member;
}

void MeetingState::acceptInvitation(std::string_view hostId, std::string_view hostName,
                                    std::string_view meetingName, std::string_view introduction) {
    hostId_ = hostId;
    hostName_ = hostName;
    meetingName_ = meetingName;
    meetingIntroduction_ = introduction;
}

void MeetingState::hostChanged(std::string_view newHostId, std::string_view newHostName) {
    hostId_ = newHostId;
    hostName_ = newHostName;
}

void MeetingState::becomeHost(std::string_view ownId, std::string_view ownName) {
    role_ = Role::Host;
    hostId_ = ownId;
    hostName_ = ownName;
    candidate_.set = false;
}

void MeetingState::nameCandidate(std::string_view id, std::string_view name) {
    candidate_ = {std::string(id), std::string(name), true};
}

// The introduction and the pending room are kept, so enterPendingRoom can still read the room
// after this step.
void MeetingState::leave() {
    role_ = Role::None;
    hostId_.clear();
    hostName_.clear();
    meetingName_ = gbk(texts::kNotInMeeting);
    candidate_.set = false;
}

}  // namespace jov::client
