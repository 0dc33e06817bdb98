// The meeting as the user stands in it: his role, the meeting's host, name and introduction, the
// room he applied to from inside another meeting, and his candidate host. They change only
// through the named steps below, each one moment of the meeting's life; everything else reads.
#pragma once

#include <string>
#include <string_view>

#include "client/workspace/session_state.h"

namespace jov::client {

struct CandidateHost {
    std::string id, name;
    bool set = false;
};

class MeetingState {
  public:
    Role role() const { return role_; }
    bool inMeeting() const { return role_ != Role::None; }
    bool hosting() const { return role_ == Role::Host; }
    const std::string& hostId() const { return hostId_; }
    const std::string& hostName() const { return hostName_; }
    // The meeting's name as its title shows it ("未在会议中" once the user has left).
    const std::string& meetingName() const { return meetingName_; }
    const std::string& meetingIntroduction() const { return meetingIntroduction_; }
    const PendingRoom& pendingRoom() const { return pendingRoom_; }
    const CandidateHost& candidate() const { return candidate_; }

    // Create pressed and its dialog filled in: the meeting waits for the server's answer.
    void proposeMeeting(std::string_view name, std::string_view introduction);
    // The server opened it: the user hosts it.
    void hostOwnMeeting(std::string_view ownId, std::string_view ownName);
    // The server refused it.
    void creationRefused();
    // Apply pressed for a room: outside a meeting it becomes the meeting applied to; inside one
    // it waits as the pending room until the host answers.
    void applyTo(const MeetingRoom& room);
    // Refused while outside a meeting: no meeting is applied to any more.
    void applicationRefused();
    // Accepted while inside another meeting (which the user has left on his side by then): the
    // pending room becomes his meeting.
    void enterPendingRoom();
    // The user joins as a member (accepted, or let in by an invitation, or listed).
    void joinAsMember();
    // An invitation accepted: the inviter's meeting becomes the user's.
    void acceptInvitation(std::string_view hostId, std::string_view hostName,
                          std::string_view meetingName, std::string_view introduction);
    // Another member took the meeting over.
    void hostChanged(std::string_view newHostId, std::string_view newHostName);
    // The meeting was handed to the user.
    void becomeHost(std::string_view ownId, std::string_view ownName);
    void nameCandidate(std::string_view id, std::string_view name);
    void dropCandidate() { candidate_.set = false; }
    // The user is out of the meeting on his side: no role, host or candidate, and the title
    // says he is in no meeting.
    void leave();

  private:
    Role role_ = Role::None;
    std::string hostId_, hostName_;
    std::string meetingName_, meetingIntroduction_;
    PendingRoom pendingRoom_;
    CandidateHost candidate_;
};

}  // namespace jov::client
