// The directory tables (online users, rooms, members of the own meeting), their operations and
// their list views. The views' rows map back to records here, so a row always names the record
// it shows (the host row comes first in the member view whatever his place in the table).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/session/protocol/protocol.h"
#include "client/workspace/conference_view.h"
#include "client/workspace/media_wiring.h"
#include "client/workspace/meeting_state.h"
#include "client/workspace/sent_invitations.h"
#include "client/workspace/session_state.h"

namespace jov::client {

class Directory {
  public:
    Directory(SessionState& session, const MeetingState& meeting, DirectoryTables& tables,
              SentInvitationTable& sent, MediaWiring& media, ConferenceView& view)
        : session_(session),
          meeting_(meeting),
          tables_(tables),
          sent_(sent),
          media_(media),
          view_(view) {}

    // Online users.
    void AddOnlineUser(std::string_view id, std::string_view name);
    void RemoveOnlineUser(std::string_view id);
    void ShowOnlineUsers();
    // The whole table from a list (21); row 0 selected.
    void replaceOnlineUsers(std::span<const protocol::OnlineUserEntry> users);

    // Rooms.
    void AddRoom(std::string_view hostId, std::string_view hostName, std::string_view roomName);
    void RemoveRoom(std::string_view hostId);
    void ChangeRoomHost(std::string_view oldId, std::string_view newId, std::string_view newName);
    void ShowRooms(bool selectFirst = false);
    // The whole table from a list (22); row 0 selected.
    void replaceRooms(std::span<const protocol::RoomEntry> rooms);
    // No rooms (23).
    void clearRooms();
    // The first room of this host gets the new host name (282).
    void renameRoomHost(std::string_view hostId, std::string_view hostName);

    // Members of the own meeting.
    void AddMember(std::string_view id, std::string_view name);
    void RemoveMember(std::string_view id);
    void ClearMeeting();
    void ShowMembers();
    // The host (from the meeting) and the entries of a member list (24). A member whose media
    // are already wired keeps them.
    void replaceMembers(std::span<const protocol::MemberEntry> entries);
    // The member table holds just this record (a meeting created).
    void startMembers(std::string_view id, std::string_view name);
    // Only the host's row, or no row outside a meeting (25); the table stays.
    void showHostOnly();
    // Empties the member view (the table stays).
    void emptyMemberView();

    // The record a row of a view shows; nothing for a row that shows none.
    const OnlineUser* onlineUserAtRow(size_t row) const;
    const MeetingRoom* roomAtRow(size_t row) const;
    std::optional<MemberRow> memberRow(size_t row) const;
    const MeetingMember* findMember(std::string_view id) const;
    bool hasRoomOf(std::string_view hostId) const;

    const DirectoryTables& tables() const { return tables_; }

  private:
    SessionState& session_;
    const MeetingState& meeting_;
    DirectoryTables& tables_;
    SentInvitationTable& sent_;
    MediaWiring& media_;
    ConferenceView& view_;
    std::vector<size_t> shownRooms_;       // room table index of every room row
    std::vector<MemberRow> shownMembers_;  // the member rows as shown
};

}  // namespace jov::client
