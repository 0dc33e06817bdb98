// The server state: sessions, login, the lists, stored messages and chat.
#include "server/server_state.h"

#include <algorithm>

#include "platform/text/fields.h"
#include "platform/text/gbk.h"
#include "server/log_text.h"

namespace jov::server {

namespace proto = jov::protocol;

namespace {

// Status and role codes of every 21 entry: what a client stores for a user announced by 99, so
// that the tables of early and late arrivals compare equal.
constexpr int32_t kOnlineStatus = 65;
constexpr int32_t kOnlineRole = 52;
// Entries per list command: the count has two digits, and a block must stay under 5000 bytes
// (22: 4 + 54 n). The rest follow as single 99 or 276 commands.
constexpr size_t kOnlineEntriesPerList = 99;
// With the size rule above, 4 + 54 × 92 = 4972 bytes stays under 5000, while 93 entries would give
// 5026.
constexpr size_t kRoomEntriesPerList = 92;
// Caps both the unread count reported at login and the number of notices in one answer. For
// example, 150 stored messages are reported as 99.
constexpr size_t kMaxUnreadCount = 99;
// Message text is cut to this many bytes by cutToBytes before it is stored or sent.
constexpr size_t kMaxTextBytes = 999;  // a three-digit length field

// Converted to GBK once, on first use, and kept in a function-local static. Private chat lines put
// it between the sender's name and the text.
const std::string& privatelySaid() {
    static const std::string text = text::utf8ToGbk("对你说:");
    return text;
}

}  // namespace

// checkPassword_ is later called by handle with the stored hash and the password from the request.
ServerState::ServerState(AccountStore& store, const Clock& clock, Logger log, Settings settings,
                         PasswordCheck checkPassword)
    : store_(store),
      clock_(clock),
      log_(std::move(log)),
      settings_(settings),
      checkPassword_(std::move(checkPassword)) {}

// Swapping hands every queued delivery to the caller and leaves out_ empty, so each public entry
// point returns exactly what was produced since the previous take.
Deliveries ServerState::take() {
    Deliveries out;
    out.swap(out_);
    return out;
}

// Without a logger, lines are dropped.
void ServerState::log(const std::string& line) const {
    if (log_) log_(line);
}

// ---- lookups and delivery ----

ServerState::OnlineUser* ServerState::onlineUser(UserId user) {
    // The pointer points into online_, and holds only until goOffline erases that user.
    const auto found = online_.find(user);
    return found == online_.end() ? nullptr : &found->second;
}

// A meeting ID of 0 means the user is in no meeting; an ID missing from meetings_ is treated the
// same way.
ServerState::Meeting* ServerState::meetingOf(UserId user) {
    const OnlineUser* online = onlineUser(user);
    if (online == nullptr || online->meeting == 0) return nullptr;
    const auto found = meetings_.find(online->meeting);
    return found == meetings_.end() ? nullptr : &found->second;
}

// Gives null for ordinary members, so only the host gets the meeting back.
ServerState::Meeting* ServerState::hostedBy(UserId user) {
    Meeting* meeting = meetingOf(user);
    return meeting != nullptr && meeting->host == user ? meeting : nullptr;
}

// The host always comes first, followed by the members in their stored order.
std::vector<UserId> ServerState::peopleOf(const Meeting& meeting) const {
    std::vector<UserId> people{meeting.host};
    people.insert(people.end(), meeting.members.begin(), meeting.members.end());
    return people;
}

// Picks the named user if he is a member, then the candidate if he still is one, then the first
// member, and 0 when no members are left. Zero never counts as a member. For example, with named 0
// and a candidate who has left, members [7, 9] give 7.
UserId ServerState::successorIn(const Meeting& meeting, UserId named) const {
    const auto isMember = [&](UserId user) {
        return user != 0 && std::find(meeting.members.begin(), meeting.members.end(), user) !=
                                meeting.members.end();
    };
    if (isMember(named)) return named;
    if (isMember(meeting.candidate)) return meeting.candidate;
    return meeting.members.empty() ? 0 : meeting.members.front();
}

// Users who are not online get an empty name.
std::string ServerState::nameOf(UserId user) const {
    const auto found = online_.find(user);
    return found == online_.end() ? std::string() : found->second.name;
}

// The ID text followed by the printable name in brackets; the name is empty for users who are no
// longer online.
std::string ServerState::describe(UserId user) const {
    return idText(user) + " (" + printable(nameOf(user)) + ")";
}

CommandText ServerState::formatted(const proto::ServerCommandBody& command) {
    return commandText(proto::formatServerCommand(command));
}

// The overloads chain together: a command body is formatted to text, then the session is looked
// up, then the text is queued.
void ServerState::sendToSession(SessionId to, const proto::ServerCommandBody& command) {
    sendToSession(to, formatted(command));
}

// For a session ID with no entry in sessions_, the text goes straight into out_ with the default
// lane, since there is no hold to respect.
void ServerState::sendToSession(SessionId to, const CommandText& text) {
    const auto session = sessions_.find(to);
    if (session == sessions_.end()) {
        out_.emplace_back(to, text);
        return;
    }
    sendToSession(to, session->second, text);
}

void ServerState::sendToSession(SessionId to, Session& session, const CommandText& text,
                                Lane lane) {
    queue(session, Delivery(to, text, lane));
}

// While the session holds a member list, every delivery goes behind the newest held list. It
// therefore reaches the client only after that list is answered or expires, in its original order.
// Otherwise it goes straight out.
void ServerState::queue(Session& session, Delivery delivery) {
    if (!session.memberLists.empty()) {
        session.memberLists.back().heldAfter.push_back(std::move(delivery));
        return;
    }
    out_.push_back(std::move(delivery));
}

// Does nothing for users who are not online.
void ServerState::send(UserId to, const proto::ServerCommandBody& command) {
    if (const OnlineUser* online = onlineUser(to)) sendToSession(online->session, command);
}

// Formats each text once, then walks the users in login order. With `offline`, a session holding
// both lists gets the combined close-and-offline command, one with only the online list gets just
// the offline command, and one with only the rooms list gets the plain close. A session with
// neither list gets nothing. A reopened room is announced after that, only to sessions holding the
// rooms list.
void ServerState::tellRoomChange(UserId oldHost, const Meeting* reopened, bool offline,
                                 const std::set<UserId>& skip) {
    const CommandText closedAndOffline = formatted(proto::RoomClosed{idText(oldHost), true});
    const CommandText offlineOnly = formatted(proto::UserOffline{idText(oldHost)});
    const CommandText closed = formatted(proto::RoomClosed{idText(oldHost), false});
    // Stays null when no room reopens, which the loop tests before sending.
    const CommandText opened =
        reopened == nullptr ? nullptr
                            : formatted(proto::RoomOpened{idText(reopened->host),
                                                          nameOf(reopened->host), reopened->name});
    for (const OnlineUser* user : loginOrder_) {
        if (!skip.empty() && skip.count(user->id) != 0) continue;
        const OnlineUser& online = *user;
        Session& session = *online.state;
        if (offline && session.gotOnlineList && session.gotRooms) {
            sendToSession(online.session, session, closedAndOffline, Lane::News);
        } else if (offline && session.gotOnlineList) {
            sendToSession(online.session, session, offlineOnly, Lane::News);
        } else if (session.gotRooms) {
            sendToSession(online.session, session, closed, Lane::News);
        }
        if (opened && session.gotRooms) sendToSession(online.session, session, opened, Lane::News);
    }
}

// Only sessions that asked for the online list are told, and the user himself never is.
void ServerState::tellOffline(UserId user, const std::set<UserId>& skip) {
    const CommandText text = formatted(proto::UserOffline{idText(user)});
    for (const OnlineUser* other : loginOrder_) {
        if (other->id == user || (!skip.empty() && skip.count(other->id) != 0)) continue;
        if (other->state->gotOnlineList) {
            sendToSession(other->session, *other->state, text, Lane::News);
        }
    }
}

// ---- sessions ----

void ServerState::open(SessionId session, std::string peerAddress) {
    // A fresh Session replaces any entry already kept under the same ID.
    Session fresh;
    fresh.peerAddress = std::move(peerAddress);
    sessions_[session] = std::move(fresh);
}

// An unknown session gives no deliveries. The user goes offline before the session is erased,
// because his online_ entry points at this Session and goOffline still reaches it through that
// pointer. Pending endpoint waits and any hold for the session are dropped afterwards.
Deliveries ServerState::close(SessionId session) {
    const auto found = sessions_.find(session);
    if (found == sessions_.end()) return {};
    const UserId user = found->second.user;
    if (user != 0) goOffline(user);
    sessions_.erase(session);
    holdingSessions_.erase(session);
    std::erase_if(waits_, [&](const EndpointWait& wait) { return wait.session == session; });
    return take();
}

bool ServerState::isLoggedIn(SessionId session) const {
    const auto found = sessions_.find(session);
    return found != sessions_.end() && found->second.user != 0;
}

// True only once the logged-in user has asked for the online list.
bool ServerState::hasWindow(SessionId session) const {
    const auto found = sessions_.find(session);
    return found != sessions_.end() && found->second.user != 0 && found->second.gotOnlineList;
}

// ---- login ----

std::optional<std::string> ServerState::passwordHashOf(int32_t userNumber) {
    // Out-of-range numbers and unknown accounts give nullopt, so handle treats them as a failed
    // password without calling the checker.
    if (userNumber < 1 || static_cast<UserId>(userNumber) > kMaxUserId) return std::nullopt;
    const auto account = store_.findAccount(static_cast<UserId>(userNumber));
    if (!account) return std::nullopt;
    return account->passwordHash;
}

Deliveries ServerState::finishLogin(SessionId session, int32_t userNumber, bool passwordOk) {
    login(session, userNumber, passwordOk);
    return take();
}

// Does nothing for a closed session or one already logged in, so a late refusal cannot answer a
// session that has since logged in.
Deliveries ServerState::refuseLogin(SessionId sessionId, int32_t userNumber,
                                    const std::string& why) {
    const auto found = sessions_.find(sessionId);
    if (found == sessions_.end() || found->second.user != 0) return {};
    log("login refused for " + std::to_string(userNumber) + " from " + found->second.peerAddress +
        ": " + why);
    sendToSession(sessionId, proto::LoginRefused{});
    return take();
}

// Checks run in this order: unknown session, session already logged in (ignored without an
// answer), bad ID or password (LoginRefused), then ID already online (IdInUse). The account is
// looked up only when the password passed, so a wrong ID and a wrong password get the same answer.
void ServerState::login(SessionId sessionId, int32_t userNumber, bool passwordOk) {
    const auto found = sessions_.find(sessionId);
    if (found == sessions_.end()) return;
    Session& session = found->second;
    if (session.user != 0) {
        log("session " + std::to_string(sessionId) + ": login while logged in as " +
            idText(session.user) + ", ignored");
        return;
    }
    std::optional<Account> account;
    if (passwordOk && userNumber >= 1 && static_cast<UserId>(userNumber) <= kMaxUserId) {
        account = store_.findAccount(static_cast<UserId>(userNumber));
    }
    if (!account) {
        log("login refused for " + std::to_string(userNumber) + " from " + session.peerAddress +
            ": wrong ID or password");
        sendToSession(sessionId, proto::LoginRefused{});
        return;
    }
    const UserId user = account->id;
    if (online_.count(user) != 0) {
        log("login refused for " + idText(user) + " from " + session.peerAddress +
            ": already logged in");
        sendToSession(sessionId, proto::IdInUse{});
        return;
    }
    // The presence text is formatted once and reused for the roster and for every peer.
    session.user = user;
    const CommandText presence = formatted(proto::UserOnline{idText(user), account->name});
    OnlineUser& entry = online_[user];
    entry = OnlineUser{sessionId, account->name, 0, presence, &session, user};
    // loginOrder_ holds pointers to online_ entries, so goOffline removes the pointer before
    // erasing the entry.
    loginOrder_.push_back(&entry);
    roster_->add(user, presence);
    changed();
    // A negative count is clamped to 0 and the reported figure is capped at 99. For example, -1
    // gives 0, and 150 gives 99.
    const auto unread = static_cast<size_t>(std::max(0, store_.countMessages(user)));
    log("login " + describe(user) + " from " + session.peerAddress + ", " + std::to_string(unread) +
        " stored messages");
    sendToSession(sessionId, proto::LoginAccepted{account->name, static_cast<int32_t>(std::min(
                                                                     unread, kMaxUnreadCount))});
    // Peers are told after LoginAccepted is queued, and only peers that already hold the online
    // list. Others will find him in the list when they ask for it.
    for (const OnlineUser* peer : loginOrder_) {
        if (peer->id == user) continue;
        if (peer->state->gotOnlineList) {
            sendToSession(peer->session, *peer->state, presence, Lane::News);
        }
    }
}

// depart leaves or closes any meeting first and tells others. When he was in none (Kind::None),
// the offline news is sent here instead. Applications, invitations whose second element is this
// user, endpoints and slots are then cleared before the online entry goes.
void ServerState::goOffline(UserId user) {
    const Departure departure = depart(user, true, 0, LeaverView::Outsider, nullptr);
    if (departure.kind == Departure::Kind::None) tellOffline(user, {});
    applications_.erase(user);
    std::erase_if(invitations_, [&](const auto& invitation) { return invitation.second == user; });
    endpoints_.forget(user);
    slots_.release(user);
    std::erase_if(loginOrder_, [&](const OnlineUser* online) { return online->id == user; });
    roster_->remove(user);
    online_.erase(user);
    changed();
    log("logout " + idText(user));
}

// ---- requests ----

Deliveries ServerState::handle(SessionId sessionId, const proto::ClientRequest& request) {
    const auto found = sessions_.find(sessionId);
    if (found == sessions_.end()) return {};
    Session& session = found->second;
    // Any request, even a keep-alive or a login, first deletes the stored message the session last
    // read. A message therefore disappears once the client sends anything after reading it.
    if (session.messageBeingRead != 0) {
        store_.deleteMessage(session.messageBeingRead);
        session.messageBeingRead = 0;
    }
    // Handled even for a logged-in session; the hash lookup and the check still run, and login
    // then ignores the request.
    if (const auto* login = std::get_if<proto::LoginRequest>(&request)) {
        const auto hash = passwordHashOf(login->userNumber);
        this->login(sessionId, login->userNumber,
                    hash.has_value() && checkPassword_(*hash, login->password));
        return take();
    }
    // Keep-alives get no answer.
    if (std::holds_alternative<proto::KeepAliveRequest>(request)) return {};
    // Any other request before login is dropped with a log line and no answer.
    if (session.user == 0) {
        log("session " + std::to_string(sessionId) + " from " + session.peerAddress +
            ": command before login, ignored");
        return {};
    }
    // The two list requests work on the Session itself; everything else goes through dispatch by
    // user ID.
    if (std::holds_alternative<proto::OnlineUsersRequest>(request)) {
        onlineUsers(session);
    } else if (std::holds_alternative<proto::RoomsRequest>(request)) {
        rooms(session);
    } else {
        dispatch(session.user, request);
    }
    return take();
}

// std::visit with if constexpr: alternatives not named here, such as the ones handle already took,
// compile to nothing. Three kinds of accept request reach acceptInvitation and differ only in the
// LeaverView and the successor they pass.
void ServerState::dispatch(UserId user, const proto::ClientRequest& request) {
    std::visit(
        [&](const auto& r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, proto::MemberListRequest>) {
                memberList(user);
            } else if constexpr (std::is_same_v<R, proto::MediaEndpointsRequest>) {
                // Registers a wait only for users in a meeting; otherwise the request gets no
                // answer.
                if (meetingOf(user) != nullptr) addWait(online_.at(user).session, user, 0);
            } else if constexpr (std::is_same_v<R, proto::LeaveMessageRequest>) {
                leaveMessage(user, r);
            } else if constexpr (std::is_same_v<R, proto::UnreadNoticesRequest>) {
                unreadNotices(user);
            } else if constexpr (std::is_same_v<R, proto::StoredMessageRequest>) {
                storedMessage(user, r);
            } else if constexpr (std::is_same_v<R, proto::ChatRequest>) {
                chat(user, r);
            } else if constexpr (std::is_same_v<R, proto::CreateMeetingRequest>) {
                create(user, r);
            } else if constexpr (std::is_same_v<R, proto::ApplyRequest>) {
                apply(user, r);
            } else if constexpr (std::is_same_v<R, proto::ApplicationAnswer>) {
                answerApplication(user, r);
            } else if constexpr (std::is_same_v<R, proto::InviteRequest>) {
                invite(user, r);
            } else if constexpr (std::is_same_v<R, proto::AcceptInvitationRequest>) {
                acceptInvitation(user, r.inviterId, LeaverView::Outsider, 0);
            } else if constexpr (std::is_same_v<R, proto::RefuseInvitationRequest>) {
                refuseInvitation(user, r.inviterId);
            } else if constexpr (std::is_same_v<R, proto::AcceptLeavingMeetingRequest>) {
                acceptInvitation(user, r.inviterId, LeaverView::Outsider, 0);
            } else if constexpr (std::is_same_v<R, proto::AcceptHandingOverRequest>) {
                // An unparsable successor ID becomes 0.
                acceptInvitation(user, r.inviterId, LeaverView::HandedOver,
                                 userIdFrom(r.successorId).value_or(0));
            } else if constexpr (std::is_same_v<R, proto::AcceptEndingMeetingRequest>) {
                acceptInvitation(user, r.inviterId, LeaverView::OwnRoomRemoved, 0);
            } else if constexpr (std::is_same_v<R, proto::SendOutRequest>) {
                sendOut(user, r.memberId);
            } else if constexpr (std::is_same_v<R, proto::CandidateHostRequest>) {
                nameCandidate(user, r.candidateId);
            } else if constexpr (std::is_same_v<R, proto::LeaveAloneRequest>) {
                leave(user, LeaverView::OwnRoomRemoved, 0);
            } else if constexpr (std::is_same_v<R, proto::LeaveAsMemberRequest>) {
                leave(user, LeaverView::Outsider, 0);
            } else if constexpr (std::is_same_v<R, proto::LeaveHandingOverRequest>) {
                leave(user, LeaverView::Outsider, userIdFrom(r.candidateId).value_or(0));
            }
            // 11, 21, 22 and x are handled before; nothing else exists.
        },
        request);
}

// ---- the lists ----

void ServerState::onlineUsers(Session& session) {
    // gotOnlineList is set first, so later presence news starts reaching this session. Up to 99
    // users go into the list command, and roster_->tail supplies the rest. With 130 users online,
    // for example, 99 are in the list and 31 come from the tail. Both go through the hold-aware
    // paths.
    session.gotOnlineList = true;
    const SessionId to = online_.at(session.user).session;
    proto::OnlineUsers list;
    for (size_t k = 0; k < loginOrder_.size() && k < kOnlineEntriesPerList; ++k) {
        list.users.push_back(
            {idText(loginOrder_[k]->id), loginOrder_[k]->name, kOnlineStatus, kOnlineRole});
    }
    sendToSession(to, list);
    if (auto tail = roster_->tail(kOnlineEntriesPerList)) queue(session, Delivery(to, tail));
}

void ServerState::rooms(Session& session) {
    session.gotRooms = true;
    const SessionId to = online_.at(session.user).session;
    proto::Rooms list;
    // Rooms are listed in roomOrder_. The first 92 go into one list, and each further room follows
    // as its own RoomOpened on the news lane. For example, 100 rooms give one list and 8 single
    // commands.
    for (size_t k = 0; k < roomOrder_.size() && k < kRoomEntriesPerList; ++k) {
        const Meeting& meeting = meetings_.at(roomOrder_[k]);
        list.rooms.push_back({meeting.name, idText(meeting.host), "", nameOf(meeting.host)});
    }
    sendToSession(to, list);
    for (size_t k = kRoomEntriesPerList; k < roomOrder_.size(); ++k) {
        const Meeting& meeting = meetings_.at(roomOrder_[k]);
        sendToSession(
            to, session,
            formatted(proto::RoomOpened{idText(meeting.host), nameOf(meeting.host), meeting.name}),
            Lane::News);
    }
}

// If a member list is already held for this session, this request is taken as its answer.
// releaseHeld sends the oldest held list, built at join time, and then what queued behind it,
// instead of building a fresh one.
void ServerState::memberList(UserId user) {
    const SessionId sessionId = online_.at(user).session;
    Session& session = sessions_.at(sessionId);
    if (!session.memberLists.empty()) {
        releaseHeld(sessionId, session, true);
        return;
    }
    const Meeting* meeting = meetingOf(user);
    // Not in a meeting (he left or was sent out meanwhile): a 24 would make him a member.
    if (meeting == nullptr) return;
    // A host or member with nobody else in the meeting gets NoOtherMembers instead of an empty
    // list.
    if (meeting->members.empty()) {
        send(user, proto::NoOtherMembers{});
        return;
    }
    proto::Members list;
    for (UserId member : meeting->members) list.members.push_back({idText(member), nameOf(member)});
    send(user, list);
}

// The list is built now, at join time, and held with a deadline of now plus memberListWait.
// Several holds queue in order. holdingSessions_ lets releaseExpiredHolds scan only sessions that
// have a hold.
void ServerState::holdForMemberList(UserId user, const Meeting& meeting) {
    proto::Members list;
    for (UserId member : meeting.members) list.members.push_back({idText(member), nameOf(member)});
    const SessionId sessionId = online_.at(user).session;
    sessions_.at(sessionId).memberLists.push_back(
        HeldMemberList{formatted(list), {}, clock_.now() + settings_.memberListWait});
    holdingSessions_.insert(sessionId);
}

void ServerState::releaseHeld(SessionId sessionId, Session& session, bool answered) {
    HeldMemberList held = std::move(session.memberLists.front());
    session.memberLists.pop_front();
    // When the hold expires unanswered, the list is dropped but the news held behind it is still
    // sent.
    if (answered) out_.emplace_back(sessionId, std::move(held.answer));
    // What waited behind this list includes the 31 or 47 of a later join, whose own list is
    // still held: that join's news keeps waiting behind it.
    for (Delivery& delivery : held.heldAfter) out_.push_back(std::move(delivery));
    // The session leaves holdingSessions_ once no hold is left.
    if (session.memberLists.empty()) holdingSessions_.erase(sessionId);
}

// Releases every expired hold at the front of each session, in order, and stops at the first one
// that has not expired, so later holds keep waiting.
void ServerState::releaseExpiredHolds() {
    const SteadyTime now = clock_.now();
    for (auto it = holdingSessions_.begin(); it != holdingSessions_.end();) {
        const SessionId sessionId = *it++;  // releasing may erase this entry
        Session& session = sessions_.at(sessionId);
        while (!session.memberLists.empty() && session.memberLists.front().deadline <= now) {
            log("session " + std::to_string(sessionId) +
                ": no member list asked for after the join, held news sent");
            releaseHeld(sessionId, session, false);
        }
    }
}

// ---- stored messages ----

void ServerState::leaveMessage(UserId sender, const proto::LeaveMessageRequest& request) {
    // An unparsable ID or a recipient with no account drops the message with only a log line; the
    // sender gets no answer in any case.
    const auto recipient = userIdFrom(request.recipientId);
    if (!recipient || !store_.findAccount(*recipient)) {
        log(describe(sender) + " left a message for unknown user '" +
            printable(request.recipientId) + "', dropped");
        return;
    }
    // The text is cut to 999 bytes, and the date and time are taken from the clock when the
    // message is left.
    StoredMessageRecord message{0,
                                sender,
                                nameOf(sender),
                                clock_.date(),
                                clock_.time(),
                                std::string(text::cutToBytes(request.text, kMaxTextBytes))};
    // An online recipient gets the message at once, sent with false as its first field, and
    // nothing is stored.
    if (onlineUser(*recipient) != nullptr) {
        send(*recipient, proto::StoredMessage{false, idText(sender), message.senderName,
                                              message.date, message.time, message.text});
        log("message from " + idText(sender) + " delivered to " + idText(*recipient));
        return;
    }
    // Every outcome is only logged; the message is not retried.
    switch (store_.storeMessage(*recipient, message)) {
        case StoreOutcome::Stored:
            log("message from " + idText(sender) + " stored for " + idText(*recipient));
            break;
        case StoreOutcome::BoxFull:
            log("message from " + idText(sender) + " for " + idText(*recipient) +
                " not stored: the recipient has too many waiting");
            break;
        case StoreOutcome::SenderQuotaFull:
            log("message from " + idText(sender) + " for " + idText(*recipient) +
                " not stored: this sender has too many waiting for him");
            break;
        case StoreOutcome::Failed:
            log("message from " + idText(sender) + " for " + idText(*recipient) +
                " not stored: the database failed");
            break;
    }
}

void ServerState::unreadNotices(UserId user) {
    // Up to 99 of the oldest messages are listed, each notice with 0 as its last field.
    const auto messages = store_.oldestMessages(user, static_cast<int>(kMaxUnreadCount));
    if (messages.empty()) {
        send(user, proto::NoUnreadMessages{});
        return;
    }
    proto::UnreadNotices notices;
    for (const auto& m : messages) {
        notices.notices.push_back({idText(m.sender), m.senderName, m.date, m.time, 0});
    }
    send(user, notices);
}

void ServerState::storedMessage(UserId user, const proto::StoredMessageRequest& request) {
    // The reader is the logged-in user, whatever ID the request names.
    if (request.ownId != idText(user)) {
        log(describe(user) + " asked for a message of '" + printable(request.ownId) +
            "': answered from his own");
    }
    // An unparsable sender ID or no matching message gives MessageGone.
    const auto sender = userIdFrom(request.senderId);
    const auto message =
        sender ? store_.findMessage(user, *sender, request.noticeTime) : std::nullopt;
    if (!message) {
        send(user, proto::MessageGone{});
        return;
    }
    // Remembers the serial so that handle deletes this message on the session's next request.
    sessions_.at(online_.at(user).session).messageBeingRead = message->serial;
    send(user, proto::StoredMessage{true, idText(message->sender), message->senderName,
                                    message->date, message->time, message->text});
    log("stored message from " + idText(message->sender) + " read by " + idText(user));
}

// ---- chat ----

void ServerState::chat(UserId sender, const proto::ChatRequest& request) {
    // Chat from someone outside a meeting is ignored with a log line.
    const Meeting* meeting = meetingOf(sender);
    if (meeting == nullptr) {
        log(describe(sender) + " chats outside a meeting, ignored");
        return;
    }
    // The name is trimmed of spaces and put in front of the text, with ":" between them for public
    // lines.
    const std::string name(text::trimSpaces(nameOf(sender)));
    const std::vector<UserId> people = peopleOf(*meeting);
    // A chat line changes no table: it may pass news still waiting for its reader.
    const auto say = [this](UserId to, const CommandText& line) {
        if (const OnlineUser* online = onlineUser(to)) {
            sendToSession(online->session, *online->state, line, Lane::Chat);
        }
    };
    // A public line goes to everyone in the meeting, host included, except the sender.
    if (!request.toChosenMembers) {
        const CommandText line = formatted(proto::ChatLine{name + ":" + request.text});
        for (UserId person : people) {
            if (person != sender) say(person, line);
        }
        return;
    }
    const CommandText line = formatted(proto::ChatLine{name + privatelySaid() + request.text});
    std::set<UserId> told;
    // Unparsable IDs, the sender, repeats and people outside the meeting are skipped. For example,
    // addressees ["12", "12", "x"] tell 12 exactly once.
    for (const std::string& addressee : request.addresseeIds) {
        const auto id = userIdFrom(addressee);
        if (!id || *id == sender || told.count(*id) != 0) continue;
        if (std::find(people.begin(), people.end(), *id) == people.end()) continue;
        told.insert(*id);
        say(*id, line);
    }
}

// ---- snapshot ----

ServerSnapshot ServerState::snapshot() const {
    // Online users are listed in login order and rooms in roomOrder_; host names come from
    // online_, so an offline host's name is empty.
    ServerSnapshot out;
    for (const OnlineUser* user : loginOrder_) out.online.push_back({user->id, user->name});
    for (MeetingId id : roomOrder_) {
        const Meeting& meeting = meetings_.at(id);
        out.rooms.push_back({meeting.name, meeting.host, nameOf(meeting.host), meeting.members});
    }
    return out;
}

}  // namespace jov::server
