// The client model: table effects of the client's reactions and actions.
#include "server/tests/client_model.h"

#include <algorithm>

#include "client/session/protocol/protocol.h"
#include "platform/text/fields.h"
#include "platform/text/gbk.h"

namespace jov::server::testing {

namespace proto = jov::protocol;
using text::trimLeadingSpaces;
using text::trimSpaces;

namespace {

// Ids and names arrive padded with spaces, so they are compared after trimming: "   10001" equals
// "10001".
bool same(std::string_view a, std::string_view b) {
    return trimSpaces(a) == trimSpaces(b);
}

// Finds the first row whose id matches by same(). It works on any container whose rows have an id
// field.
template <typename Rows>
auto findId(Rows& rows, std::string_view id) {
    return std::find_if(rows.begin(), rows.end(),
                        [&](const auto& row) { return same(row.id, id); });
}

}  // namespace

// The own id is kept padded as given. Every comparison goes through same(), and logIn parses it as
// a number.
ModelClient::ModelClient(std::string ownIdPadded) : ownId_(std::move(ownIdPadded)) {}

// Swapping leaves sent_ empty, so each command is handed out exactly once.
std::vector<proto::ClientCommand> ModelClient::takeSent() {
    std::vector<proto::ClientCommand> out;
    out.swap(sent_);
    return out;
}

std::vector<std::string> ModelClient::takeSentBytes() {
    std::vector<std::string> out;
    for (const auto& command : takeSent()) out.push_back(command.wireBytes());
    return out;
}

// A snapshot with every string trimmed, so tests compare against plain values. Members come in
// memberView order, host first.
ClientTables ModelClient::tables() const {
    ClientTables t;
    t.windowOpen = windowOpen_;
    t.role = role_;
    t.hostId = std::string(trimSpaces(hostId_));
    for (const auto& u : online_)
        t.online.push_back({std::string(trimSpaces(u.id)), std::string(trimSpaces(u.name))});
    for (const auto& r : rooms_) {
        t.rooms.push_back({std::string(trimSpaces(r.name)), std::string(trimSpaces(r.hostId)),
                           std::string(trimSpaces(r.hostName))});
    }
    for (const auto& m : memberView())
        t.members.push_back({std::string(trimSpaces(m.id)), std::string(trimSpaces(m.name))});
    for (const auto& [id, w] : wired_) t.wired[id] = TableWiring{w.videoPort, w.slot, w.speechPort};
    t.drops = drops_;
    return t;
}

// Gives the position of `id` in memberView, or the view's size when it is absent.
size_t ModelClient::memberIndexOf(std::string_view id) const {
    const auto view = memberView();
    for (size_t k = 0; k < view.size(); ++k) {
        if (same(view[k].id, id)) return k;
    }
    return view.size();
}

// The host comes first, under hostId_ and hostName_, but only if he is in members_. The others
// follow in stored order.
std::vector<ModelUser> ModelClient::memberView() const {
    std::vector<ModelUser> view;
    const auto host = std::find_if(members_.begin(), members_.end(),
                                   [&](const ModelUser& m) { return same(m.id, hostId_); });
    if (host != members_.end()) view.push_back({hostId_, hostName_});
    for (const auto& member : members_) {
        if (!same(member.id, hostId_)) view.push_back(member);
    }
    return view;
}

// ---- dispatching a block as the client does

void ModelClient::receiveBlock(std::string_view block) {
    // The block goes through proto::receivedBlock first. Commands are then parsed from its front,
    // one after another.
    block = proto::receivedBlock(block);
    while (!block.empty()) {
        const auto command = proto::parseServerCommand(block);
        // A start that does not parse ends the whole block, and the drop is recorded.
        if (!command) {
            drops_.push_back("unknown start of block: " + std::string(block.substr(0, 8)));
            return;
        }
        // A command whose declared length runs past the end of the block is recorded as cut, yet
        // still reacted to with the text that is there.
        const std::string_view text = block.substr(0, std::min(command->length, block.size()));
        if (command->length > block.size()) {
            drops_.push_back("command cut by the end of its block: " + std::string(text));
        }
        // A false reaction ends the block, and the commands after it are ignored.
        if (!react(command->body, text)) return;
        // Stops at the block's end, since removing the command's length would otherwise go past
        // the view.
        if (command->length >= block.size()) return;
        block.remove_prefix(command->length);
    }
}

bool ModelClient::react(const proto::ServerCommandBody& body, std::string_view text) {
    // 28x acts only when the room table holds a room; otherwise the rest of the block goes.
    if (text.starts_with("28") && windowOpen_ && rooms_.empty()) {
        drops_.push_back("28x with an empty room table: " + std::string(text));
        return false;
    }
    // The login and stored-message alternatives apply whether or not the window is open. Every
    // alternative after the windowOpen_ check is only recorded as dropped while the window is
    // closed.
    return std::visit(
        [&](const auto& c) -> bool {
            using C = std::decay_t<decltype(c)>;
            // With unread messages the window waits: the notices are fetched first, and the window
            // opens once they have been read.
            if constexpr (std::is_same_v<C, proto::LoginAccepted>) {
                ownName_ = std::string(trimLeadingSpaces(c.name));
                loginAnswer_ = "11";
                if (c.unreadCount != 0) {
                    send(proto::requestUnreadNotices());
                } else {
                    openWindow();
                }
            } else if constexpr (std::is_same_v<C, proto::LoginRefused>) {
                loginAnswer_ = "12";
            } else if constexpr (std::is_same_v<C, proto::IdInUse>) {
                loginAnswer_ = "13";
            } else if constexpr (std::is_same_v<C, proto::UnreadNotices>) {
                // The notices are kept and read one at a time through readNextNotice.
                unreadNotices_ = c.notices;
                readNextNotice();
            } else if constexpr (std::is_same_v<C, proto::NoUnreadMessages>) {
                openWindow();
            } else if constexpr (std::is_same_v<C, proto::StoredMessage>) {
                messages_.push_back(c);
                // Only a requested message, before the window opens, moves on to the next notice.
                // MessageGone does the same, so a missing message does not stall the chain.
                if (c.requested && !windowOpen_) readNextNotice();
            } else if constexpr (std::is_same_v<C, proto::MessageGone>) {
                if (!windowOpen_) readNextNotice();
            } else if (!windowOpen_) {
                // Reactions that touch the conference window are skipped without one.
                drops_.push_back("before the window: " + std::string(text));
            } else if constexpr (std::is_same_v<C, proto::CreateAnswer>) {
                // Variant '1' sets role '4'. Variant '0' makes the user host of a meeting with
                // himself as its only member, and adds his room under the meeting name that
                // create() saved.
                if (c.variant == '1') role_ = '4';
                if (c.variant == '0') {
                    role_ = '2';
                    hostId_ = ownId_;
                    hostName_ = ownName_;
                    members_ = {{ownId_, ownName_}};
                    addRoom(ownId_, ownName_, meetingName_);
                }
            } else if constexpr (std::is_same_v<C, proto::MeetingEnded>) {
                role_ = '4';
                if (c.code16) removeRoom(ownId_);
            } else if constexpr (std::is_same_v<C, proto::OnlineUsers>) {
                // Each list starts the next: online users ask for rooms, the first room list asks
                // for members, and the member list asks for media endpoints.
                online_.clear();
                for (const auto& user : c.users) online_.push_back({user.id, user.name});
                send(proto::requestRooms());
            } else if constexpr (std::is_same_v<C, proto::Rooms>) {
                rooms_.clear();
                for (const auto& room : c.rooms) {
                    rooms_.push_back(
                        {std::string(trimLeadingSpaces(room.name)), room.hostId, room.hostName});
                }
                if (!memberListRequested_) {
                    memberListRequested_ = true;
                    requestMembers();
                }
            } else if constexpr (std::is_same_v<C, proto::NoRooms>) {
                rooms_.clear();
            } else if constexpr (std::is_same_v<C, proto::Members>) {
                // The member list rebuilds members_ with the host first. A user who is not host
                // asks for media endpoints only once per meeting.
                if (role_ == '4') role_ = '3';
                members_ = {{hostId_, hostName_}};
                for (const auto& member : c.members) members_.push_back({member.id, member.name});
                if (!mediaRequested_ && role_ != '2') {
                    mediaRequested_ = true;
                    send(proto::requestMediaEndpoints(hostId_));
                }
            } else if constexpr (std::is_same_v<C, proto::NoOtherMembers>) {
                candidateSet_ = false;
            } else if constexpr (std::is_same_v<C, proto::MemberLeft>) {
                removeMember(c.id);
                if (c.offline) removeOnline(c.id);
            } else if constexpr (std::is_same_v<C, proto::HostChanged>) {
                // The old host leaves the members, and his room entry passes to the new host.
                removeMember(c.oldHostId);
                hostId_ = c.newHostId;
                hostName_ = c.newHostName;
                changeRoomHost(c.oldHostId, c.newHostId, c.newHostName);
                if (c.offline) removeOnline(c.oldHostId);
            } else if constexpr (std::is_same_v<C, proto::BecameHost>) {
                removeMember(c.oldHostId);
                candidateSet_ = false;
                role_ = '2';
                hostId_ = ownId_;
                hostName_ = ownName_;
                changeRoomHost(c.oldHostId, ownId_, ownName_);
                if (c.offline) removeOnline(c.oldHostId);
            } else if constexpr (std::is_same_v<C, proto::RoomOpened>) {
                addRoom(c.hostId, c.hostName, c.roomName);
            } else if constexpr (std::is_same_v<C, proto::RoomClosed>) {
                removeRoom(c.hostId);
                if (c.offline) removeOnline(c.hostId);
            } else if constexpr (std::is_same_v<C, proto::RoomHostRenamed>) {
                const auto room = std::find_if(rooms_.begin(), rooms_.end(), [&](const auto& r) {
                    return same(r.hostId, c.hostId);
                });
                if (room != rooms_.end()) room->hostName = c.hostName;
            } else if constexpr (std::is_same_v<C, proto::MemberJoined>) {
                // A joiner who left his own room loses it from the table before he is added as a
                // member.
                if (c.leftOwnRoom) removeRoom(c.id);
                addMember(c.id, c.name);
            } else if constexpr (std::is_same_v<C, proto::HostJoined>) {
                changeRoomHost(c.oldHostId, c.newHostId, c.newHostName);
                addMember(c.oldHostId, c.oldHostName);
            } else if constexpr (std::is_same_v<C, proto::UnknownVariant>) {
                // An unknown variant is recorded and ends the block.
                drops_.push_back("unknown variant: " + c.code);
                return false;
            } else if constexpr (std::is_same_v<C, proto::ApplicationAccepted>) {
                // A host leaving for another meeting removes his room when alone, or hands it to
                // the successor. Anyone leaving a meeting then takes the room kept in pendingRoom_
                // by apply() as his current meeting.
                if (role_ == '2') {
                    if (members_.size() <= 1) {
                        removeRoom(ownId_);
                    } else {
                        changeRoomHost(ownId_, c.successorId, c.successorName);
                    }
                }
                if (role_ == '2' || role_ == '3') {
                    clearMeeting();
                    hostId_ = pendingRoom_.hostId;
                    hostName_ = pendingRoom_.hostName;
                    meetingName_ = pendingRoom_.name;
                }
                role_ = '3';
                memberListRequested_ = true;
                requestMembers();
            } else if constexpr (std::is_same_v<C, proto::ApplicationRefused>) {
                // A refusal outside any meeting clears the host that apply() set, and asks for the
                // rooms again.
                if (role_ == '4') {
                    hostId_.clear();
                    hostName_.clear();
                    send(proto::requestRooms());
                }
            } else if constexpr (std::is_same_v<C, proto::Application>) {
                applications_.push_back(c);
            } else if constexpr (std::is_same_v<C, proto::Invitation>) {
                invitations_.push_back(c);
            } else if constexpr (std::is_same_v<C, proto::InviteeJoined>) {
                std::erase_if(sentInvitations_, [&](const auto& id) { return same(id, c.id); });
                addMember(c.id, c.name);
            } else if constexpr (std::is_same_v<C, proto::InviteeRefused>) {
                std::erase_if(sentInvitations_, [&](const auto& id) { return same(id, c.id); });
            } else if constexpr (std::is_same_v<C, proto::InviteeHostJoined>) {
                std::erase_if(sentInvitations_,
                              [&](const auto& id) { return same(id, c.inviteeId); });
                changeRoomHost(c.inviteeId, c.newHostId, c.newHostName);
                addMember(c.inviteeId, c.inviteeName);
            } else if constexpr (std::is_same_v<C, proto::JoinedByInvitation>) {
                // Clearing memberListRequested_ makes the next room list ask for the members once
                // more.
                role_ = '3';
                memberListRequested_ = false;
                if (c.leftOwnRoom) removeRoom(ownId_);
                requestMembers();
            } else if constexpr (std::is_same_v<C, proto::SentOut>) {
                // Being sent out returns the user to no meeting and refreshes the room list.
                clearMeeting();
                role_ = '4';
                hostId_.clear();
                hostName_.clear();
                send(proto::requestRooms());
            } else if constexpr (std::is_same_v<C, proto::UserOffline>) {
                removeMember(c.id);
                removeOnline(c.id);
            } else if constexpr (std::is_same_v<C, proto::UserOnline>) {
                addOnline(c.id, c.name);
            } else if constexpr (std::is_same_v<C, proto::ChatLine>) {
                chatLines_.push_back(c.text);
            } else if constexpr (std::is_same_v<C, proto::SystemNotice>) {
                notices_.push_back(c.text);
            } else if constexpr (std::is_same_v<C, proto::MediaEndpoints>) {
                for (const auto& entry : c.entries) wire(entry);
            }
            // Every reaction that reaches this line lets the rest of the block be read.
            return true;
        },
        body);
}

// Opening is done once. The first opening asks for the online users, which starts the chain of
// lists.
void ModelClient::openWindow() {
    if (windowOpen_) return;
    windowOpen_ = true;
    send(proto::requestOnlineUsers());
}

// Each call fetches the oldest remaining notice's message. With reading off or no notices left it
// opens the window: two notices mean two requests, and the window opens on the third call.
void ModelClient::readNextNotice() {
    if (!readNotices_ || unreadNotices_.empty()) {
        openWindow();
        return;
    }
    const auto notice = unreadNotices_.front();
    unreadNotices_.erase(unreadNotices_.begin());
    send(proto::requestStoredMessage(ownId_, notice.senderId, notice.time));
}

// ---- the table operations

void ModelClient::requestMembers() {
    // Outside a meeting nothing is sent, and the flag is reset so a later room list can ask again.
    if (role_ == '4') {
        memberListRequested_ = false;
        return;
    }
    send(proto::requestMemberList(hostId_));
}

void ModelClient::addOnline(const std::string& id, const std::string& name) {
    online_.push_back({id, name});
}

// Only the first matching entry is removed.
void ModelClient::removeOnline(const std::string& id) {
    const auto found = findId(online_, id);
    if (found != online_.end()) online_.erase(found);
}

void ModelClient::addRoom(const std::string& hostId, const std::string& hostName,
                          const std::string& name) {
    rooms_.push_back({std::string(trimLeadingSpaces(name)), hostId, hostName});
}

// Entries hosted by "0" are removed as they are passed. The scan stops at the first room of
// hostId, so "0" entries after it stay. With no match, every "0" entry goes.
void ModelClient::removeRoom(const std::string& hostId) {
    for (auto it = rooms_.begin(); it != rooms_.end();) {
        if (same(it->hostId, "0")) {
            it = rooms_.erase(it);
        } else if (same(it->hostId, hostId)) {
            rooms_.erase(it);
            return;
        } else {
            ++it;
        }
    }
}

// Only the first room hosted by oldId is changed; with none, nothing happens.
void ModelClient::changeRoomHost(const std::string& oldId, const std::string& newId,
                                 const std::string& newName) {
    const auto room = std::find_if(rooms_.begin(), rooms_.end(),
                                   [&](const ModelRoom& r) { return same(r.hostId, oldId); });
    if (room == rooms_.end()) return;
    room->hostId = newId;
    room->hostName = newName;
}

// With an empty room table the join is only recorded. Otherwise any room hosted by the joiner is
// removed before he is appended as a member.
void ModelClient::addMember(const std::string& id, const std::string& name) {
    if (rooms_.empty()) {
        drops_.push_back("member join with an empty room table: " + id);
        return;
    }
    const auto room = std::find_if(rooms_.begin(), rooms_.end(),
                                   [&](const ModelRoom& r) { return same(r.hostId, id); });
    if (room != rooms_.end()) rooms_.erase(room);
    members_.push_back({id, name});
}

// A leaving member also loses his pending invitation and his wiring.
void ModelClient::removeMember(const std::string& id) {
    std::erase_if(sentInvitations_, [&](const auto& sentId) { return same(sentId, id); });
    wired_.erase(std::string(trimSpaces(id)));
    const auto found = findId(members_, id);
    if (found != members_.end()) members_.erase(found);
}

// Resetting both flags makes the next meeting's members and media be requested again. The host
// fields are left to the caller.
void ModelClient::clearMeeting() {
    mediaRequested_ = false;
    memberListRequested_ = false;
    wired_.clear();
    members_.clear();
}

// The first entry for an id is kept. Only the host and current members are wired, and the address
// loses its leading spaces.
void ModelClient::wire(const proto::EndpointEntry& entry) {
    const std::string id(trimSpaces(entry.id));
    if (wired_.count(id) != 0) return;
    if (!same(id, hostId_) && findId(members_, id) == members_.end()) return;
    wired_[id] = ModelWiring{std::string(trimLeadingSpaces(entry.ip)), entry.videoPort, entry.slot,
                             entry.speechPort};
}

// ---- user actions

void ModelClient::logIn(std::string_view password) {
    send(proto::login(text::parseDecimal(ownId_), password, ""));
}

bool ModelClient::create(std::string_view meetingName, std::string_view introduction) {
    // A meeting can be created only with the window open and outside any meeting.
    if (!windowOpen_ || role_ != '4') return false;
    meetingName_ = std::string(meetingName);
    send(proto::createMeeting(ownName_, meetingName, introduction));
    return true;
}

bool ModelClient::apply(size_t roomIndex) {
    if (!windowOpen_ || roomIndex >= rooms_.size()) return false;
    const ModelRoom room = rooms_[roomIndex];
    // Applying to the meeting the user is already in is refused.
    if (same(room.hostId, hostId_) && role_ != '4') return false;  // "您已在本会议中"
    send(proto::applyToJoin(room.hostId, ownId_, ownName_, text::utf8ToGbk(proto::kApplyTextUtf8)));
    // Outside a meeting the host fields are set at once, and a refusal clears them. In a meeting
    // the room waits in pendingRoom_ until the application is accepted.
    if (role_ == '4') {
        hostId_ = room.hostId;
        hostName_ = room.hostName;
        meetingName_ = room.name;
    } else {
        pendingRoom_ = room;
    }
    return true;
}

bool ModelClient::answerApplication(size_t index, bool accept) {
    if (index >= applications_.size()) return false;
    const auto application = applications_[index];
    // The application leaves the list whether it is accepted or refused.
    applications_.erase(applications_.begin() + static_cast<std::ptrdiff_t>(index));
    send(accept ? proto::acceptApplication(application.applicantId, application.applicantName)
                : proto::refuseApplication(application.applicantId, application.applicantName));
    return true;
}

bool ModelClient::invite(const std::vector<std::string>& ids) {
    if (role_ != '2' || ids.empty()) return false;
    // A meeting holds at most 8: with 3 members, up to 5 ids may be invited.
    if (ids.size() > 8 - members_.size()) return false;  // "邀请人数超过限制人！"
    std::vector<std::string> list;
    for (const auto& id : ids) {
        // The user's own id, current members and ids already invited are skipped. If none remain,
        // nothing is sent.
        if (same(id, ownId_) || findId(members_, id) != members_.end()) continue;
        if (std::any_of(sentInvitations_.begin(), sentInvitations_.end(),
                        [&](const auto& sent) { return same(sent, id); })) {
            continue;
        }
        sentInvitations_.push_back(std::string(trimSpaces(id)));
        list.push_back(std::string(trimSpaces(id)));
    }
    if (list.empty()) return false;
    send(proto::invite(list));
    return true;
}

void ModelClient::endLocally() {
    clearMeeting();
    role_ = '4';
    candidateSet_ = false;
}

void ModelClient::adopt(const proto::Invitation& invitation) {
    hostId_ = invitation.hostId;
    hostName_ = invitation.hostName;
    meetingName_ = std::string(trimLeadingSpaces(invitation.meetingName));
}

bool ModelClient::acceptInvitation(size_t index, size_t chosenMember) {
    if (index >= invitations_.size()) return false;
    const auto invitation = invitations_[index];
    invitations_.erase(invitations_.begin() + static_cast<std::ptrdiff_t>(index));
    // The invitation is erased even when it is for the current meeting and ignored.
    if (same(invitation.hostId, hostId_)) return false;  // already in that meeting
    // The branch follows the role. Outside a meeting the user simply accepts. A member leaves his
    // meeting, and a host alone ends his meeting and drops his room. A host with others hands over
    // to the named candidate, or else to a chosen member.
    if (role_ == '4') {
        send(proto::acceptInvitation(invitation.hostId));
    } else if (role_ == '3') {
        const std::string oldHost = hostId_;
        endLocally();
        send(proto::acceptInvitationLeavingMeeting(ownId_, oldHost, invitation.hostId));
    } else if (members_.size() <= 1) {
        endLocally();
        send(proto::acceptInvitationEndingMeeting(invitation.hostId));
        removeRoom(ownId_);
        sentInvitations_.clear();
    } else if (candidateSet_) {
        const std::string id = candidateId_, name = candidateName_;
        endLocally();
        send(proto::acceptInvitationHandingOver(ownId_, id, name, invitation.hostId));
        sentInvitations_.clear();
    } else {
        // The choose-host dialog: any member but the user himself.
        if (chosenMember >= members_.size() || same(members_[chosenMember].id, ownId_)) {
            // A chosen index that is out of range or names the user falls back to member 0, or to
            // member 1 when member 0 is the user. Members [self, X] with index 5 pick X. A lone
            // host was handled above, so index 1 exists.
            chosenMember = same(members_[0].id, ownId_) ? 1 : 0;
        }
        const ModelUser chosen = members_[chosenMember];
        endLocally();
        send(proto::acceptInvitationHandingOver(ownId_, chosen.id, chosen.name, invitation.hostId));
        changeRoomHost(ownId_, chosen.id, chosen.name);
        sentInvitations_.clear();
    }
    // In every branch that reaches here, the host fields take the inviting meeting.
    adopt(invitation);
    return true;
}

bool ModelClient::refuseInvitation(size_t index) {
    if (index >= invitations_.size()) return false;
    const auto invitation = invitations_[index];
    invitations_.erase(invitations_.begin() + static_cast<std::ptrdiff_t>(index));
    send(proto::refuseInvitation(invitation.hostId, invitation.hostName));
    return true;
}

bool ModelClient::sendOut(size_t memberIndex) {
    const auto view = memberView();
    // Index 0 of the view is the host, the user himself as role '2', so he cannot send himself
    // out.
    if (role_ != '2' || memberIndex == 0 || memberIndex >= view.size()) return false;
    send(proto::sendOut(view[memberIndex].id));
    return true;
}

bool ModelClient::nameCandidate(size_t memberIndex) {
    const auto view = memberView();
    if (role_ != '2' || memberIndex == 0 || memberIndex >= view.size()) return false;
    candidateId_ = view[memberIndex].id;
    candidateName_ = view[memberIndex].name;
    candidateSet_ = true;
    send(proto::nameCandidateHost(candidateId_, candidateName_));
    return true;
}

bool ModelClient::leaveMeeting() {
    if (role_ == '2' && members_.size() > 1) {
        // A host with others must first name a candidate who is not himself.
        if (!candidateSet_ || same(candidateId_, ownId_)) return false;  // "请先设定候选主持人"
        endLocally();
        send(proto::leaveMeetingHandingOver(ownId_, candidateId_, candidateName_));
        sentInvitations_.clear();
    } else if (role_ == '2') {
        removeRoom(ownId_);
        endLocally();
        send(proto::leaveMeetingAlone(ownId_));
        sentInvitations_.clear();
    } else if (role_ == '3') {
        const std::string oldHost = hostId_;
        clearMeeting();
        send(proto::leaveMeetingAsMember(ownId_, oldHost));
        role_ = '4';
    } else {
        return false;
    }
    // hostId_ is cleared in every branch that succeeds; hostName_ is kept.
    hostId_.clear();
    return true;
}

bool ModelClient::chatToAll(std::string_view text) {
    if (role_ == '4') return false;
    send(proto::chatToMeeting(hostId_, text));
    return true;
}

bool ModelClient::chatTo(const std::vector<std::string>& ids, std::string_view text) {
    if (role_ == '4') return false;
    std::vector<std::string> list;
    for (const auto& id : ids) {
        // The user's own id is left out. With no one else left, nothing is sent.
        if (!same(id, ownId_)) list.push_back(std::string(trimSpaces(id)));
    }
    if (list.empty()) return false;
    send(proto::chatToMembers(list, text));
    return true;
}

void ModelClient::leaveMessage(std::string_view recipientId, std::string_view text) {
    send(proto::leaveMessage(recipientId, text));
}

}  // namespace jov::server::testing
