// The meeting server's truth and rules, without sockets: who is online, which meetings exist
// and who is in them, pending applications and invitations, window slots and media endpoints.
// Every call takes one event (a connection opened or closed, a parsed client command, a UDP
// announcement, time passing) and returns the server commands to send, per connection, in
// order. The answers are chosen so that every client's tables of online users, rooms and
// members, as its reactions change them, stay equal to this truth.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/session/protocol/protocol.h"
#include "platform/time/clock.h"
#include "server/account_store.h"
#include "server/endpoint_book.h"
#include "server/password_hash.h"
#include "server/presence_roster.h"
#include "server/server_types.h"
#include "server/slot_table.h"

namespace jov::server {

inline constexpr size_t kMaxMeetingPeople = 8;  // the host and seven members

// The truth at one moment, for tests, the state file and debugging.
struct ServerSnapshot {
    struct User {
        UserId id;
        std::string name;
        bool operator==(const User&) const = default;
    };
    struct Room {
        std::string name;
        UserId host;
        std::string hostName;
        std::vector<UserId> members;  // in join order, without the host
        bool operator==(const Room&) const = default;
    };
    std::vector<User> online;  // in login order
    std::vector<Room> rooms;   // in the order the server lists them
};

class ServerState {
  public:
    struct Settings {
        // How long an answer to 87 waits for a member's socket announcements.
        std::chrono::milliseconds endpointWait{6000};
        // How long a newcomer's news is held for his member list (24) to be asked for.
        std::chrono::milliseconds memberListWait{10000};
        int filePort = 7100;
        int screenPort = 7200;
    };
    using PasswordCheck = std::function<bool(const std::string& hash, std::string_view password)>;

    ServerState(AccountStore& store, const Clock& clock, Logger log, Settings settings,
                PasswordCheck checkPassword = passwordMatches);

    // A TCP connection from `peerAddress` (dotted IPv4).
    void open(SessionId session, std::string peerAddress);
    // The connection is gone: closed by the client, timed out or dropped by the server.
    Deliveries close(SessionId session);

    Deliveries handle(SessionId session, const protocol::ClientRequest& request);

    // A login in two steps, for a caller that checks passwords off its event thread: the hash
    // to check (nothing when there is no such account), then the outcome.
    std::optional<std::string> passwordHashOf(int32_t userNumber);
    Deliveries finishLogin(SessionId session, int32_t userNumber, bool passwordOk);
    // A login refused before its password is checked (`why` goes to the log).
    Deliveries refuseLogin(SessionId session, int32_t userNumber, const std::string& why);

    // A socket announcement from UDP `address`:`port`. Accepted only for an online user and
    // only from the address of his TCP connection, so no one can redirect another's media.
    Deliveries announce(const protocol::PortAnnouncement& announcement, const std::string& address,
                        uint16_t port);
    // Answers to 87 whose wait has run out go out with what is known, and news held for a
    // member list that was never asked for goes out as it is.
    Deliveries expireWaits();
    bool hasWaits() const { return !waits_.empty() || !holdingSessions_.empty(); }

    bool isLoggedIn(SessionId session) const;
    // Logged in, and his window has asked for the online list: the usual 60-second silence
    // rule applies only then (before it, the client sends no keep-alive).
    bool hasWindow(SessionId session) const;
    ServerSnapshot snapshot() const;
    // Changes whenever the snapshot may have changed.
    uint64_t version() const { return version_; }
    size_t sessionCount() const { return sessions_.size(); }

  private:
    using MeetingId = uint64_t;
    // A newcomer's client rebuilds its member table from the 24 it asks for after his 31 or
    // 47, so news of the meeting that reached it before that answer would be undone by it (a
    // later joiner listed without the ports its 87 wired). From the join until the 24 is
    // asked for, everything for him waits behind the list as it stood at the join.
    struct HeldMemberList {
        CommandText answer;               // the 24 as it stood at the join
        std::vector<Delivery> heldAfter;  // everything for him since, in order
        SteadyTime deadline;
    };
    struct Session {
        std::string peerAddress;
        UserId user = 0;                         // 0 until logged in
        bool gotOnlineList = false;              // asked 21: his window exists and follows presence
        bool gotRooms = false;                   // asked 22: his room table follows room changes
        std::deque<HeldMemberList> memberLists;  // joins whose 24 has not been asked for
        // A stored message sent by 65 stays stored until his client moves on (its next
        // command on this connection), so a link lost before the 65 arrived loses nothing.
        int64_t messageBeingRead = 0;
    };
    struct OnlineUser {
        SessionId session = 0;
        std::string name;
        MeetingId meeting = 0;
        CommandText presence;  // his 99, formatted once for everyone who is told of him
        // His entry in sessions_ (which outlives this one): news for everyone looks it up
        // once per user, not once per question.
        Session* state = nullptr;
        UserId id = 0;
    };
    struct Meeting {
        MeetingId id = 0;
        UserId host = 0;
        std::vector<UserId> members;  // join order, without the host
        std::string name, introduction;
        UserId candidate = 0;
    };
    // What a user's own client did to its room table when he left his meeting.
    enum class LeaverView {
        Outsider,        // nothing: he needs the news the others get (17, 19, 43, 61)
        OwnRoomRemoved,  // removed his room (16, 63)
        HandedOver,      // kept his room or gave it to the member he named (62)
        FixesItself,     // his reaction to the answer does it (an accepted application)
    };
    struct Departure {
        enum class Kind { None, Member, HostAlone, HostWithMembers } kind = Kind::None;
        UserId successor = 0;
    };
    struct EndpointWait {
        SessionId session;
        UserId recipient;
        UserId onlyPeer;  // 0: every other member
        SteadyTime deadline;
    };
    enum class JoinPath { Application, Invitation };

    // server_state.cpp: sessions, login, lists, messages, chat
    Deliveries take();
    void login(SessionId session, int32_t userNumber, bool passwordOk);
    void onlineUsers(Session& session);
    void rooms(Session& session);
    void memberList(UserId user);
    void holdForMemberList(UserId user, const Meeting& meeting);
    void releaseHeld(SessionId sessionId, Session& session, bool answered);
    void releaseExpiredHolds();
    void leaveMessage(UserId sender, const protocol::LeaveMessageRequest& request);
    void unreadNotices(UserId user);
    void storedMessage(UserId user, const protocol::StoredMessageRequest& request);
    void chat(UserId sender, const protocol::ChatRequest& request);
    void dispatch(UserId user, const protocol::ClientRequest& request);

    // server_state_meetings.cpp: the meeting life cycle
    void create(UserId host, const protocol::CreateMeetingRequest& request);
    void apply(UserId applicant, const protocol::ApplyRequest& request);
    void answerApplication(UserId host, const protocol::ApplicationAnswer& answer);
    void invite(UserId host, const protocol::InviteRequest& request);
    void refuse(UserId user);
    void refuseInvitation(UserId invitee, std::string_view inviterText);
    void acceptInvitation(UserId invitee, std::string_view inviterText, LeaverView view,
                          UserId namedSuccessor);
    void sendOut(UserId host, std::string_view memberText);
    void nameCandidate(UserId host, std::string_view candidateText);
    void leave(UserId user, LeaverView view, UserId namedSuccessor);
    Departure depart(UserId user, bool offline, UserId namedSuccessor, LeaverView view,
                     const Meeting* joining);
    void join(UserId user, Meeting& meeting, JoinPath path, const Departure& departure);
    void takeOver(Meeting& meeting, UserId successor, bool offline, const std::set<UserId>& skip);
    void endMeeting(Meeting& meeting, bool offline, const std::set<UserId>& skip);
    void dropRequestsTo(Meeting& meeting);
    void goOffline(UserId user);

    // server_state_endpoints.cpp: slots and 87
    void addWait(SessionId session, UserId recipient, UserId onlyPeer);
    bool completeWait(const EndpointWait& wait, bool force);
    void completeWaits(bool forceExpired);

    // Lookups and delivery helpers (server_state.cpp)
    OnlineUser* onlineUser(UserId user);
    Meeting* meetingOf(UserId user);
    Meeting* hostedBy(UserId user);
    std::vector<UserId> peopleOf(const Meeting& meeting) const;
    UserId successorIn(const Meeting& meeting, UserId named) const;
    std::string nameOf(UserId user) const;
    std::string describe(UserId user) const;  // for logs
    void send(UserId to, const protocol::ServerCommandBody& command);
    void sendToSession(SessionId to, const protocol::ServerCommandBody& command);
    // A broadcast is formatted once and its text shared by every delivery.
    void sendToSession(SessionId to, const CommandText& text);
    void sendToSession(SessionId to, Session& session, const CommandText& text,
                       Lane lane = Lane::InOrder);
    // Out now, or behind the member list he is still to ask for.
    void queue(Session& session, Delivery delivery);
    static CommandText formatted(const protocol::ServerCommandBody& command);
    // News of a room to everyone whose room table follows room changes, except `skip`: the
    // room of `oldHost` closed, or with `reopened` passed to its new host; with `offline` the
    // old host also left the online list.
    void tellRoomChange(UserId oldHost, const Meeting* reopened, bool offline,
                        const std::set<UserId>& skip);
    void tellOffline(UserId user, const std::set<UserId>& skip);
    void changed() { ++version_; }
    void log(const std::string& line) const;

    AccountStore& store_;
    const Clock& clock_;
    Logger log_;
    Settings settings_;
    PasswordCheck checkPassword_;

    std::unordered_map<SessionId, Session> sessions_;
    std::unordered_map<UserId, OnlineUser> online_;
    // The entries of online_ in login order: news for everyone walks it without a lookup.
    std::vector<OnlineUser*> loginOrder_;
    // The same users with their 99s, for the tails of online lists.
    std::shared_ptr<PresenceRoster> roster_ = std::make_shared<PresenceRoster>();
    std::map<MeetingId, Meeting> meetings_;
    std::vector<MeetingId> roomOrder_;
    std::unordered_map<UserId, MeetingId> applications_;  // applicant -> meeting
    std::set<std::pair<MeetingId, UserId>> invitations_;  // meeting -> invitee
    SlotTable slots_;
    EndpointBook endpoints_;
    std::vector<EndpointWait> waits_;
    std::set<SessionId> holdingSessions_;  // sessions with news held for a member list
    MeetingId nextMeetingId_ = 1;
    uint64_t version_ = 0;
    SteadyTime lastRejectedAnnouncementLog_{};
    std::optional<SteadyTime> lastIncompleteLog_;
    uint64_t incompleteAnswers_ = 0;
    Deliveries out_;
};

}  // namespace jov::server
