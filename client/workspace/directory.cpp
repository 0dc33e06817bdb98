// Operations on the directory tables and their views.
#include "client/workspace/directory.h"

#include <algorithm>

#include "client/workspace/texts.h"
#include "platform/text/fields.h"

namespace jov::client {

using text::sameId;
using text::sameIdTrimmed;
using text::trimLeadingSpaces;
using text::trimSpaces;

namespace {

// A room whose host ID, with spaces trimmed, is "0" stays in the table but never gets a row. For
// example, " 0 " is hidden and "10" is not.
bool isHiddenRoom(const MeetingRoom& room) {
    return trimSpaces(room.hostId) == "0";
}

}  // namespace

void Directory::AddOnlineUser(std::string_view id, std::string_view name) {
    // The two middle fields get 65 and 52, in the same positions where replaceOnlineUsers puts
    // status and role. A repeated ID is not checked, so it gets a second row.
    tables_.onlineUsers.push_back({std::string(id), 65, 52, std::string(name)});
    ShowOnlineUsers();
}

void Directory::RemoveOnlineUser(std::string_view id) {
    auto& users = tables_.onlineUsers;
    // Only the first record with a matching ID goes. The view is repainted even when nothing
    // matched.
    auto it = std::find_if(users.begin(), users.end(),
                           [&](const OnlineUser& u) { return sameId(u.id, id); });
    if (it != users.end()) users.erase(it);
    ShowOnlineUsers();
}

// Rows follow table order one to one, so onlineUserAtRow can index the table by the row number.
void Directory::ShowOnlineUsers() {
    std::vector<OnlineUserRow> rows;
    for (const auto& u : tables_.onlineUsers) rows.push_back({u.id, u.name});
    view_.showOnlineUsers(rows);
}

void Directory::replaceOnlineUsers(std::span<const protocol::OnlineUserEntry> users) {
    tables_.onlineUsers.clear();
    for (const auto& u : users) tables_.onlineUsers.push_back({u.id, u.status, u.role, u.name});
    ShowOnlineUsers();
}

void Directory::AddRoom(std::string_view hostId, std::string_view hostName,
                        std::string_view roomName) {
    tables_.rooms.push_back(
        {std::string(roomName), std::string(hostId), std::string(), std::string(hostName)});
    ShowRooms();
}

// Walks the rooms in order. Hidden rooms met before the host's room are erased on the way, and the
// first room of this host is erased, which ends the walk. For example, [H1, A, H2, B] with A's
// host gives [H2, B], and with B's host it gives [A].
void Directory::RemoveRoom(std::string_view hostId) {
    auto& rooms = tables_.rooms;
    // i advances only when nothing was erased, because an erase shifts the next room into index i.
    for (size_t i = 0; i < rooms.size();) {
        if (sameIdTrimmed(rooms[i].hostId, hostId)) {
            rooms.erase(rooms.begin() + static_cast<long>(i));
            break;
        }
        if (isHiddenRoom(rooms[i])) {
            rooms.erase(rooms.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    ShowRooms();
}

void Directory::ChangeRoomHost(std::string_view oldId, std::string_view newId,
                               std::string_view newName) {
    // With an empty table, the room view and its row map are cleared without a lookup. Otherwise
    // only the first room whose host matches oldId changes, and nothing is repainted if none
    // matches.
    if (tables_.rooms.empty()) {
        shownRooms_.clear();
        view_.showRooms({}, false);
        return;
    }
    for (auto& room : tables_.rooms) {
        if (sameId(room.hostId, oldId)) {
            room.hostId = newId;
            room.hostName = newName;
            ShowRooms();
            return;
        }
    }
}

// Rows and shownRooms_ are built together, so view row k shows table index shownRooms_[k]. For
// example, the table [A, hidden, B] gives shownRooms_ {0, 2}.
void Directory::ShowRooms(bool selectFirst) {
    std::vector<RoomRow> rows;
    shownRooms_.clear();
    for (size_t i = 0; i < tables_.rooms.size(); ++i) {
        const auto& room = tables_.rooms[i];
        if (isHiddenRoom(room)) continue;
        rows.push_back({room.name, room.hostId, room.hostName});
        shownRooms_.push_back(i);
    }
    view_.showRooms(rows, selectFirst);
}

void Directory::replaceRooms(std::span<const protocol::RoomEntry> rooms) {
    tables_.rooms.clear();
    for (const auto& r : rooms) {
        // Room names lose their leading spaces. The entry's extra field fills the third member of
        // MeetingRoom, which AddRoom leaves empty.
        tables_.rooms.push_back(
            {std::string(trimLeadingSpaces(r.name)), r.hostId, r.extra, r.hostName});
    }
    ShowRooms(true);
}

void Directory::clearRooms() {
    tables_.rooms.clear();
    ShowRooms();
}

// Only the first matching room is renamed, and the view is repainted even when none matched.
void Directory::renameRoomHost(std::string_view hostId, std::string_view hostName) {
    for (auto& room : tables_.rooms) {
        if (sameId(room.hostId, hostId)) {
            room.hostName = hostName;
            break;
        }
    }
    ShowRooms();
}

void Directory::AddMember(std::string_view id, std::string_view name) {
    auto& rooms = tables_.rooms;
    // With no rooms at all, nothing happens, not even the member being added.
    if (rooms.empty()) return;
    auto room = std::find_if(rooms.begin(), rooms.end(),
                             [&](const MeetingRoom& r) { return sameId(r.hostId, id); });
    // The first room hosted by this ID is erased before the member is appended. Both views are
    // repainted.
    if (room != rooms.end()) rooms.erase(room);
    ShowRooms();
    MeetingMember member;
    member.id = id;
    member.name = name;
    tables_.members.push_back(std::move(member));
    ShowMembers();
}

void Directory::RemoveMember(std::string_view id) {
    // The first pending sent invitation to this ID is settled as Ended before the record is looked
    // up.
    sent_.settleFirstPending(id, InvitationState::Ended);
    auto& members = tables_.members;
    auto it = std::find_if(members.begin(), members.end(),
                           [&](const MeetingMember& m) { return sameId(m.id, id); });
    if (it != members.end()) {
        // Media are released while the record still exists, because ReleaseMemberMedia reads its
        // ID and slot.
        media_.ReleaseMemberMedia(*it);
        members.erase(it);
    }
    if (members.size() == 1 && session_.ownVideoRunning) media_.stopOwnTransmission();
}

// The view is emptied first and both request flags are reset. Every other member's media are
// released (the own record is skipped), own video is stopped if it is running, and only then is
// the table emptied.
void Directory::ClearMeeting() {
    emptyMemberView();
    session_.mediaRequested = false;
    session_.memberListRequested = false;
    for (auto& member : tables_.members) {
        if (!sameId(member.id, session_.ownId)) media_.ReleaseMemberMedia(member);
    }
    if (session_.ownVideoRunning) media_.stopOwnTransmission();
    tables_.members.clear();
}

void Directory::ShowMembers() {
    shownMembers_.clear();
    // The host is found by the meeting's host ID. His row uses the meeting's ID and name, gets
    // icon 0 and goes first. Every other record follows in table order with icon 1. With no host
    // record, no host row appears.
    auto host =
        std::find_if(tables_.members.begin(), tables_.members.end(),
                     [&](const MeetingMember& m) { return sameId(m.id, meeting_.hostId()); });
    if (host != tables_.members.end()) {
        shownMembers_.push_back({meeting_.hostId(), meeting_.hostName(), gbk(texts::kHostRole), 0});
    }
    for (auto it = tables_.members.begin(); it != tables_.members.end(); ++it) {
        if (it == host) continue;
        shownMembers_.push_back({it->id, it->name, gbk(texts::kMemberRole), 1});
    }
    view_.showMembers(shownMembers_);
}

void Directory::replaceMembers(std::span<const protocol::MemberEntry> entries) {
    // The old table is moved aside so that wired records can be reused. A listed ID that matches a
    // wired old record takes over that record with its endpoint, slot and wired flag, and the
    // record leaves old.
    std::vector<MeetingMember> old = std::move(tables_.members);
    tables_.members.clear();
    auto add = [&](std::string_view id, std::string_view name) {
        auto before = std::find_if(old.begin(), old.end(), [&](const MeetingMember& m) {
            return m.wired && sameId(m.id, id);
        });
        MeetingMember member = before != old.end() ? std::move(*before) : MeetingMember{};
        if (before != old.end()) old.erase(before);
        member.id = id;
        member.name = name;
        tables_.members.push_back(std::move(member));
    };
    // The host is added first, from the meeting's ID and name, before the list entries.
    add(meeting_.hostId(), meeting_.hostName());
    for (const auto& entry : entries) add(entry.id, entry.name);
    // Members no longer listed lose their media as if they had left.
    for (auto& gone : old) media_.ReleaseMemberMedia(gone);
    ShowMembers();
}

// ReleaseMemberMedia leaves unwired records alone, so only wired ones reach the engines. Neither
// view is repainted here.
void Directory::startMembers(std::string_view id, std::string_view name) {
    // Members who were still wired lose their media rather than stay with the engines.
    for (auto& member : tables_.members) media_.ReleaseMemberMedia(member);
    tables_.members.clear();
    MeetingMember own;
    own.id = id;
    own.name = name;
    tables_.members.push_back(std::move(own));
}

// Painted from the meeting state alone, so the host row appears even when the table has no host
// record. shownMembers_ is refreshed so that memberRow keeps matching the view.
void Directory::showHostOnly() {
    shownMembers_.clear();
    if (meeting_.inMeeting()) {
        shownMembers_.push_back({meeting_.hostId(), meeting_.hostName(), gbk(texts::kHostRole), 0});
    }
    view_.showMembers(shownMembers_);
}

void Directory::emptyMemberView() {
    shownMembers_.clear();
    view_.showMembers({});
}

// Online-user rows map one to one onto the table.
const OnlineUser* Directory::onlineUserAtRow(size_t row) const {
    return row < tables_.onlineUsers.size() ? &tables_.onlineUsers[row] : nullptr;
}

// Looked up through shownRooms_ because hidden rooms shift the rows. The second check returns
// nothing if the table has shrunk since the last ShowRooms.
const MeetingRoom* Directory::roomAtRow(size_t row) const {
    if (row >= shownRooms_.size() || shownRooms_[row] >= tables_.rooms.size()) return nullptr;
    return &tables_.rooms[shownRooms_[row]];
}

// Returns a copy of the row as shown, so row 0 is the host whenever a host row was painted.
std::optional<MemberRow> Directory::memberRow(size_t row) const {
    if (row >= shownMembers_.size()) return std::nullopt;
    return shownMembers_[row];
}

// Returns the first record matching by sameId. The pointer is valid only until the member vector
// changes.
const MeetingMember* Directory::findMember(std::string_view id) const {
    auto it = std::find_if(tables_.members.begin(), tables_.members.end(),
                           [&](const MeetingMember& m) { return sameId(m.id, id); });
    return it == tables_.members.end() ? nullptr : &*it;
}

bool Directory::hasRoomOf(std::string_view hostId) const {
    return std::any_of(tables_.rooms.begin(), tables_.rooms.end(),
                       [&](const MeetingRoom& r) { return sameId(r.hostId, hostId); });
}

}  // namespace jov::client
