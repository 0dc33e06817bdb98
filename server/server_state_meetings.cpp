// The server state: the meeting life cycle. Creating, applying, inviting, joining, leaving,
// taking over and ending, with the commands each client's reactions need to keep its tables
// equal to the truth.
#include <algorithm>

#include "platform/text/fields.h"
#include "platform/text/gbk.h"
#include "server/log_text.h"
#include "server/server_state.h"

namespace jov::server {

namespace proto = jov::protocol;

namespace {

// The notice text is converted from UTF-8 to GBK on first use only; later calls return the same
// cached string.
const std::string& joinedNotice() {
    static const std::string text = text::utf8ToGbk("加入会议");
    return text;
}

// A linear search, which is enough because a member list is capped by kMaxMeetingPeople.
bool contains(const std::vector<UserId>& users, UserId user) {
    return std::find(users.begin(), users.end(), user) != users.end();
}

}  // namespace

// A user already in a meeting cannot create one. A blank or clashing name is answered with
// CreateAnswer '1'. On success the host gets '0', and everyone else whose room table follows room
// changes gets the new room.
void ServerState::create(UserId host, const proto::CreateMeetingRequest& request) {
    if (meetingOf(host) != nullptr) {
        log(describe(host) + " creates a meeting while in one, ignored");
        return;
    }
    // His client has moved on from any application it made: its host fields now say otherwise.
    applications_.erase(host);
    // Names are compared with spaces trimmed, so "Team " clashes with an existing " Team", and a
    // name of only spaces counts as empty.
    const std::string_view wanted = text::trimSpaces(request.meetingName);
    const bool taken = std::any_of(meetings_.begin(), meetings_.end(), [&](const auto& entry) {
        return text::trimSpaces(entry.second.name) == wanted;
    });
    if (wanted.empty() || taken) {
        log(describe(host) + " cannot create meeting '" + printable(request.meetingName) +
            "': " + (taken ? "the name is taken" : "no name"));
        send(host, proto::CreateAnswer{'1'});
        return;
    }
    // The counter only grows, so a meeting ID is never reused, even after its meeting ends.
    const MeetingId id = nextMeetingId_++;
    Meeting& meeting = meetings_[id];
    meeting.id = id;
    meeting.host = host;
    meeting.name = request.meetingName;
    meeting.introduction = request.introduction;
    roomOrder_.push_back(id);
    // The host must be in online_, because at() throws otherwise; this link is what meetingOf and
    // hostedBy follow.
    online_.at(host).meeting = id;
    changed();
    log(describe(host) + " created meeting '" + printable(meeting.name) + "'");
    send(host, proto::CreateAnswer{'0'});
    // RoomOpened is formatted once, and the same text is shared by every delivery.
    const CommandText opened =
        formatted(proto::RoomOpened{idText(host), nameOf(host), meeting.name});
    for (const OnlineUser* online : loginOrder_) {
        if (online->id == host) continue;
        if (online->state->gotRooms) {
            sendToSession(online->session, *online->state, opened, Lane::News);
        }
    }
}

// The reasons are checked in order and the first one applies. Fullness counts the host: with 7
// members, 7 + 1 >= 8 refuses. A refusal goes out as a 32 through refuse.
void ServerState::apply(UserId applicant, const proto::ApplyRequest& request) {
    const auto hostId = userIdFrom(request.hostId);
    Meeting* meeting = hostId ? hostedBy(*hostId) : nullptr;
    const char* refusal = nullptr;
    if (meeting == nullptr) {
        refusal = "no such meeting";
    } else if (meeting->host == applicant || contains(meeting->members, applicant)) {
        refusal = "already in it";
    } else if (meeting->members.size() + 1 >= kMaxMeetingPeople) {
        refusal = "the meeting is full";
    }
    if (refusal != nullptr) {
        log(describe(applicant) + " cannot apply to " + printable(request.hostId) + ": " + refusal);
        refuse(applicant);
        return;
    }
    // An applicant has one pending application at most: a new one replaces the earlier entry,
    // whatever meeting it was for.
    applications_[applicant] = meeting->id;
    log(describe(applicant) + " applies to the meeting of " + describe(meeting->host));
    send(meeting->host, proto::Application{idText(applicant), nameOf(applicant), clock_.date(),
                                           clock_.time(), request.text});
}

// The application must be pending for this host's own meeting; otherwise it is ignored, and no one
// is answered.
void ServerState::answerApplication(UserId host, const proto::ApplicationAnswer& answer) {
    Meeting* meeting = hostedBy(host);
    const auto applicant = userIdFrom(answer.applicantId);
    const auto pending = applicant ? applications_.find(*applicant) : applications_.end();
    if (meeting == nullptr || pending == applications_.end() || pending->second != meeting->id) {
        log(describe(host) + " answers an application of '" + printable(answer.applicantId) +
            "' that is not pending, ignored");
        return;
    }
    // The application is erased before the outcome is known, so it cannot be answered twice.
    applications_.erase(pending);
    // Fullness is checked again because others may have joined since the application was made.
    if (!answer.accepted || meeting->members.size() + 1 >= kMaxMeetingPeople) {
        log(describe(host) + (answer.accepted ? " accepts (meeting full) " : " refuses ") +
            describe(*applicant));
        refuse(*applicant);
        return;
    }
    // The applicant leaves any current meeting first. Passing the target meeting keeps its people
    // out of the old room's news, since the join command tells them. The departure is then handed
    // to join so the join command can name a successor.
    const Departure departure = depart(*applicant, false, 0, LeaverView::FixesItself, meeting);
    join(*applicant, *meeting, JoinPath::Application, departure);
}

// Each invitee is checked on his own. An invalid one is logged and skipped, and the host hears
// nothing about it.
void ServerState::invite(UserId host, const proto::InviteRequest& request) {
    Meeting* meeting = hostedBy(host);
    if (meeting == nullptr) {
        log(describe(host) + " invites without hosting a meeting, ignored");
        return;
    }
    for (const std::string& text : request.inviteeIds) {
        const auto invitee = userIdFrom(text);
        const OnlineUser* online = invitee ? onlineUser(*invitee) : nullptr;
        // The invitee must be online, must have asked for the online list, and must not be the
        // host or a member. Membership of another meeting does not stop an invitation.
        if (online == nullptr || !sessions_.at(online->session).gotOnlineList || *invitee == host ||
            contains(meeting->members, *invitee)) {
            log(describe(host) + " invites '" + printable(text) +
                "': not online or in the meeting");
            continue;
        }
        // Invitations add no members, so this check gives the same result for every invitee in one
        // request.
        if (meeting->members.size() + 1 >= kMaxMeetingPeople) {
            log(describe(host) + " invites " + idText(*invitee) + ": the meeting is full");
            continue;
        }
        // invitations_ is a set, so repeating an invitation keeps a single entry.
        invitations_.insert({meeting->id, *invitee});
        log(describe(host) + " invites " + describe(*invitee));
        send(*invitee, proto::Invitation{idText(host), nameOf(host), clock_.date(), clock_.time(),
                                         meeting->name, meeting->introduction});
    }
}

// Every refusal of an application goes through here, whatever its reason.
void ServerState::refuse(UserId user) {
    // A 32 makes a client outside a meeting forget the room it applied to, so whatever it
    // applied for is over.
    applications_.erase(user);
    send(user, proto::ApplicationRefused{});
}

void ServerState::refuseInvitation(UserId invitee, std::string_view inviterText) {
    const auto inviter = userIdFrom(inviterText);
    Meeting* meeting = inviter ? hostedBy(*inviter) : nullptr;
    // The inviter text must name a current host whose meeting holds this invitation. An erase
    // count of 0 means the invitation is not pending, and then the host is not told.
    if (meeting == nullptr || invitations_.erase({meeting->id, invitee}) == 0) {
        log(describe(invitee) + " refuses an invitation of '" + printable(inviterText) +
            "' that is not pending");
        return;
    }
    log(describe(invitee) + " refuses the invitation of " + describe(meeting->host));
    send(meeting->host, proto::InviteeRefused{idText(invitee)});
}

// Accepting an invitation always takes the invitee out of his current meeting. Only a pending
// invitation to a meeting with room leads to the join.
void ServerState::acceptInvitation(UserId invitee, std::string_view inviterText, LeaverView view,
                                   UserId namedSuccessor) {
    const auto inviter = userIdFrom(inviterText);
    Meeting* meeting = inviter ? hostedBy(*inviter) : nullptr;
    if (meeting != nullptr && meetingOf(invitee) == meeting) {
        log(describe(invitee) + " accepts an invitation to his own meeting, ignored");
        return;
    }
    // Validity is judged before depart runs, because depart can end or hand over his old meeting.
    const bool valid = meeting != nullptr && invitations_.count({meeting->id, invitee}) != 0 &&
                       meeting->members.size() + 1 < kMaxMeetingPeople;
    // His client has left its meeting already, whether or not the join can happen. When it
    // cannot, the 32 makes his client ask for the whole room list again, which repairs his
    // room table however it stood (a repair by 28x could meet an empty table and be lost).
    const Departure departure =
        depart(invitee, false, namedSuccessor, valid ? view : LeaverView::FixesItself,
               valid ? meeting : nullptr);
    if (!valid) {
        log(describe(invitee) + " accepts an invitation of '" + printable(inviterText) +
            "' that is not pending or whose meeting is full: refused");
        refuse(invitee);
        return;
    }
    invitations_.erase({meeting->id, invitee});
    join(invitee, *meeting, JoinPath::Invitation, departure);
}

// The room stays open, so only the member and the rest of the meeting are told; no room news goes
// out.
void ServerState::sendOut(UserId host, std::string_view memberText) {
    Meeting* meeting = hostedBy(host);
    const auto member = userIdFrom(memberText);
    if (meeting == nullptr || !member || !contains(meeting->members, *member)) {
        log(describe(host) + " sends out '" + printable(memberText) + "', not his member");
        return;
    }
    std::erase(meeting->members, *member);
    if (meeting->candidate == *member) meeting->candidate = 0;
    applications_.erase(*member);
    // Releasing his slots frees them for the people who join later.
    slots_.release(*member);
    online_.at(*member).meeting = 0;
    changed();
    log(describe(host) + " sent " + describe(*member) + " out of his meeting");
    send(*member, proto::SentOut{});
    for (UserId person : peopleOf(*meeting)) {
        send(person, proto::MemberLeft{idText(*member), false});
    }
}

// Only a current member can be named. The candidate is cleared when he leaves, is sent out, or
// when a takeover happens.
void ServerState::nameCandidate(UserId host, std::string_view candidateText) {
    Meeting* meeting = hostedBy(host);
    const auto candidate = userIdFrom(candidateText);
    if (meeting == nullptr || !candidate || !contains(meeting->members, *candidate)) {
        log(describe(host) + " names '" + printable(candidateText) +
            "' candidate host, not his member");
        return;
    }
    meeting->candidate = *candidate;
    log(describe(host) + " names " + describe(*candidate) + " candidate host");
}

// Without a join to follow, the returned departure is not needed.
void ServerState::leave(UserId user, LeaverView view, UserId namedSuccessor) {
    if (meetingOf(user) == nullptr) {
        log(describe(user) + " leaves a meeting he is not in, ignored");
        return;
    }
    depart(user, false, namedSuccessor, view, nullptr);
}

// This returns Kind::None when the user is in no meeting. Otherwise there are three cases: a
// member leaves, a host alone ends the meeting, or a host with members hands it to a successor.
// `skip` lists the people who must not get room news from here.
ServerState::Departure ServerState::depart(UserId user, bool offline, UserId namedSuccessor,
                                           LeaverView view, const Meeting* joining) {
    Meeting* meeting = meetingOf(user);
    if (meeting == nullptr) return {};
    applications_.erase(user);  // his client forgets where it applied when it leaves
    changed();
    // The people of the meeting being joined learn of the old room through the join command.
    std::set<UserId> skip;
    if (joining != nullptr) {
        for (UserId person : peopleOf(*joining)) skip.insert(person);
    }
    // He is skipped when he is offline, or when his own client already changed its room table, as
    // the view says.
    if (offline || view != LeaverView::Outsider) skip.insert(user);

    if (meeting->host != user) {
        std::erase(meeting->members, user);
        if (meeting->candidate == user) meeting->candidate = 0;
        slots_.release(user);
        online_.at(user).meeting = 0;
        log(describe(user) + (offline ? " went offline from" : " left") + " the meeting of " +
            describe(meeting->host));
        const std::vector<UserId> rest = peopleOf(*meeting);
        for (UserId person : rest) send(person, proto::MemberLeft{idText(user), offline});
        // The rest of the meeting learned of his going through MemberLeft, so only people outside
        // the meeting get the offline news.
        if (offline) tellOffline(user, std::set<UserId>(rest.begin(), rest.end()));
        return {Departure::Kind::Member, 0};
    }

    if (meeting->members.empty()) {
        endMeeting(*meeting, offline, skip);
        // A named successor who hosts a real room is left alone, so that room is not removed from
        // his table.
        if (view == LeaverView::HandedOver) {
            // His table holds the room under his own ID, or under the member he named.
            send(user, proto::RoomClosed{idText(user), false});
            if (namedSuccessor != 0 && namedSuccessor != user &&
                hostedBy(namedSuccessor) == nullptr) {
                send(user, proto::RoomClosed{idText(namedSuccessor), false});
            }
        }
        return {Departure::Kind::HostAlone, 0};
    }

    const UserId successor = successorIn(*meeting, namedSuccessor);
    takeOver(*meeting, successor, offline, skip);
    // Example: A leaves, names B, and C takes over. shownHosts is {A, B, C}. Each row is closed
    // unless that user hosts another meeting, then C's row is opened, so A's table ends with one
    // row for C. When B and C are the same user, shownHosts is {A, C}.
    if (view == LeaverView::HandedOver) {
        // His table holds the room under his own ID, or under the member he named (who may not
        // be the one who took over); whichever it is goes, and the room comes back as it is.
        std::vector<UserId> shownHosts{user};
        if (namedSuccessor != 0 && namedSuccessor != user && namedSuccessor != successor) {
            shownHosts.push_back(namedSuccessor);
        }
        shownHosts.push_back(successor);
        for (UserId shown : shownHosts) {
            const Meeting* hosted = hostedBy(shown);
            if (hosted == nullptr || hosted == meeting) {
                send(user, proto::RoomClosed{idText(shown), false});
            }
        }
        send(user, proto::RoomOpened{idText(successor), nameOf(successor), meeting->name});
    } else if (view == LeaverView::OwnRoomRemoved) {
        send(user, proto::RoomOpened{idText(successor), nameOf(successor), meeting->name});
    }
    return {Departure::Kind::HostWithMembers, successor};
}

// The successor moves from the member list to host. Pending applications and invitations are
// dropped, because they were made to the old host. Room news goes to everyone outside the meeting
// and outside `skip`.
void ServerState::takeOver(Meeting& meeting, UserId successor, bool offline,
                           const std::set<UserId>& skip) {
    const UserId oldHost = meeting.host;
    std::erase(meeting.members, successor);
    meeting.host = successor;
    meeting.candidate = 0;
    slots_.release(oldHost);
    online_.at(oldHost).meeting = 0;
    // Outside the meeting the room is closed and opened again, so it moves to the end.
    std::erase(roomOrder_, meeting.id);
    roomOrder_.push_back(meeting.id);
    changed();
    log(describe(oldHost) + (offline ? " went offline; " : " left; ") + describe(successor) +
        " took over meeting '" + printable(meeting.name) + "'");
    // The successor gets BecameHost, and the remaining members get HostChanged; the old host is no
    // longer in the meeting.
    send(successor, proto::BecameHost{idText(oldHost), offline});
    for (UserId member : meeting.members) {
        send(member,
             proto::HostChanged{idText(successor), nameOf(successor), idText(oldHost), offline});
    }
    dropRequestsTo(meeting);
    std::set<UserId> notTold = skip;
    for (UserId person : peopleOf(meeting)) notTold.insert(person);
    tellRoomChange(oldHost, &meeting, offline, notTold);
}

// The room disappears for everyone outside `skip`. Applicants are refused, and invitations are
// dropped without a word.
void ServerState::endMeeting(Meeting& meeting, bool offline, const std::set<UserId>& skip) {
    const UserId host = meeting.host;
    online_.at(host).meeting = 0;
    log(describe(host) + (offline ? " went offline; " : " left; ") + "meeting '" +
        printable(meeting.name) + "' ended");
    dropRequestsTo(meeting);
    std::erase(roomOrder_, meeting.id);
    // The host and the ID are copied first, because `meeting` refers into meetings_ and is invalid
    // after the erase.
    const MeetingId id = meeting.id;
    meetings_.erase(id);
    changed();
    tellRoomChange(host, nullptr, offline, skip);
}

void ServerState::dropRequestsTo(Meeting& meeting) {
    // Applications went to the old host; the applicants learn that they cannot join.
    std::vector<UserId> applicants;
    // Applicants are collected before any refusal because refuse erases from applications_.
    // Sorting makes the order of the 32s fixed, whatever order the unordered_map iterates in.
    for (const auto& [applicant, target] : applications_) {
        if (target == meeting.id) applicants.push_back(applicant);
    }
    std::sort(applicants.begin(), applicants.end());
    for (UserId applicant : applicants) refuse(applicant);
    std::erase_if(invitations_,
                  [&](const auto& invitation) { return invitation.first == meeting.id; });
}

// `present` is taken before the push, so the newcomer is neither paired with himself nor told of
// his own join.
void ServerState::join(UserId user, Meeting& meeting, JoinPath path, const Departure& departure) {
    const std::vector<UserId> present = peopleOf(meeting);
    meeting.members.push_back(user);
    online_.at(user).meeting = meeting.id;
    // Each person present gets a slot pair with the newcomer; the endpoint answers for 87 read
    // these slots.
    for (UserId person : present) slots_.pair(person, user);
    applications_.erase(user);
    changed();
    log(describe(user) + " joined the meeting of " + describe(meeting.host) + " by " +
        (path == JoinPath::Application ? "application" : "invitation"));

    using Kind = Departure::Kind;
    const UserId successor = departure.successor;
    // An applicant's answer names the successor of the meeting he left, or is empty when there was
    // none.
    if (path == JoinPath::Application) {
        send(user, proto::ApplicationAccepted{successor ? idText(successor) : "",
                                              successor ? nameOf(successor) : ""});
    } else {
        send(user, proto::JoinedByInvitation{false});
    }
    // The answer above goes out before the hold starts, so it is not held. Everything after it
    // waits behind his 24.
    holdForMemberList(user, meeting);
    const std::string name = nameOf(user);
    for (UserId person : present) {
        // When his old meeting passed to a successor, the present people get a command that names
        // both the new host and the newcomer. Otherwise MemberJoined says whether he ended a
        // meeting he hosted alone.
        if (departure.kind == Kind::HostWithMembers) {
            if (path == JoinPath::Application) {
                send(person,
                     proto::HostJoined{idText(successor), nameOf(successor), idText(user), name});
            } else {
                send(person, proto::InviteeHostJoined{idText(successor), nameOf(successor),
                                                      idText(user), name});
            }
        } else if (path == JoinPath::Application) {
            send(person,
                 proto::MemberJoined{idText(user), name, departure.kind == Kind::HostAlone});
        } else {
            send(person, proto::InviteeJoined{idText(user), name, false});
        }
        // The notice is the newcomer's name with spaces trimmed, followed by the converted text.
        send(person, proto::SystemNotice{std::string(text::trimSpaces(name)) + joinedNotice()});
        // Each present person waits for the newcomer's endpoints only. addWait answers at once if
        // his sockets are already announced, and otherwise the answer goes out when they arrive or
        // when the wait runs out.
        addWait(online_.at(person).session, person, user);
    }
}

}  // namespace jov::server
