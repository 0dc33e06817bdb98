// Commands the meeting server sends to the client: each command's fields at its fixed
// positions and its length, read from the front of a received block, and the same layouts
// written for the server. Pure; GBK text; widths count bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace jov::protocol {

// Fields as read are the characters at the field's positions, padding included; a field that
// reaches past the end of the block holds what is there. Numbers that are not numbers read as 0.
// When writing, values are padded to their width (never cut) and open bytes are written as "/".

// 11: login accepted.
struct LoginAccepted {
    std::string name;
    int32_t unreadCount;
    bool operator==(const LoginAccepted&) const = default;
};
// 12: wrong ID or password.
struct LoginRefused {
    bool operator==(const LoginRefused&) const = default;
};
// 13: the ID is in use.
struct IdInUse {
    bool operator==(const IdInUse&) const = default;
};
struct UnreadNotice {
    std::string senderId, senderName, date, time;
    int32_t flag;
    bool operator==(const UnreadNotice&) const = default;
};
// 57: notices of stored messages.
struct UnreadNotices {
    std::vector<UnreadNotice> notices;
    bool operator==(const UnreadNotices&) const = default;
};
// 58: no unread messages after all.
struct NoUnreadMessages {
    bool operator==(const NoUnreadMessages&) const = default;
};
// 65 (requested == true, the answer to 86) and 82 (arrived while online): a stored message.
struct StoredMessage {
    bool requested;
    std::string senderId, senderName, date, time, text;
    bool operator==(const StoredMessage&) const = default;
};
// 66: the requested message is gone.
struct MessageGone {
    bool operator==(const MessageGone&) const = default;
};
// 150 (accepted), 151 (refused), or "15" with any other third character (`variant`).
struct CreateAnswer {
    char variant;
    bool operator==(const CreateAnswer&) const = default;
};
// 16 and 17: the server ended the user's meeting.
struct MeetingEnded {
    bool code16;
    bool operator==(const MeetingEnded&) const = default;
};
struct OnlineUserEntry {
    std::string id, name;
    int32_t status, role;
    bool operator==(const OnlineUserEntry&) const = default;
};
// 21: the online users.
struct OnlineUsers {
    std::vector<OnlineUserEntry> users;
    bool operator==(const OnlineUsers&) const = default;
};
struct RoomEntry {
    std::string name, hostId, extra, hostName;
    bool operator==(const RoomEntry&) const = default;
};
// 22: the meeting rooms.
struct Rooms {
    std::vector<RoomEntry> rooms;
    bool operator==(const Rooms&) const = default;
};
// 23: no meeting rooms.
struct NoRooms {
    bool operator==(const NoRooms&) const = default;
};
struct MemberEntry {
    std::string id, name;
    bool operator==(const MemberEntry&) const = default;
};
// 24: the members of the own meeting other than the host.
struct Members {
    std::vector<MemberEntry> members;
    bool operator==(const Members&) const = default;
};
// 25: the own meeting has no other members.
struct NoOtherMembers {
    bool operator==(const NoOtherMembers&) const = default;
};
// 271 (offline false) and 273 (offline true): a member left the own meeting.
struct MemberLeft {
    std::string id;
    bool offline;
    bool operator==(const MemberLeft&) const = default;
};
// 272 and 274 (the old host went offline): another member became host of the own meeting.
struct HostChanged {
    std::string newHostId, newHostName, oldHostId;
    bool offline;
    bool operator==(const HostChanged&) const = default;
};
// 275 and 277 (the old host went offline): the user became host.
struct BecameHost {
    std::string oldHostId;
    bool offline;
    bool operator==(const BecameHost&) const = default;
};
// 276: a room was opened.
struct RoomOpened {
    std::string hostId, hostName, roomName;
    bool operator==(const RoomOpened&) const = default;
};
// 281 and 287 (the host went offline): a room was closed.
struct RoomClosed {
    std::string hostId;
    bool offline;
    bool operator==(const RoomClosed&) const = default;
};
// 282: a room's host has a new name. Positions 4..11 carry the host ID again.
struct RoomHostRenamed {
    std::string hostId, hostName;
    bool operator==(const RoomHostRenamed&) const = default;
};
// 283 and 284 (he gave up his own room): a user joined the own meeting.
struct MemberJoined {
    std::string id, name;
    bool leftOwnRoom;
    bool operator==(const MemberJoined&) const = default;
};
// 285: the host of another room joined the own meeting; his room has a new host.
struct HostJoined {
    std::string newHostId, newHostName, oldHostId, oldHostName;
    bool operator==(const HostJoined&) const = default;
};
// 27 or 28 with a third character that selects nothing: ends the dispatch.
struct UnknownVariant {
    std::string code;  // the three characters (fewer at the end of a block)
    bool operator==(const UnknownVariant&) const = default;
};
// 31: the user's application was accepted; the successor in his former meeting, if any.
struct ApplicationAccepted {
    std::string successorId, successorName;
    bool operator==(const ApplicationAccepted&) const = default;
};
// 32: the user's application was refused.
struct ApplicationRefused {
    bool operator==(const ApplicationRefused&) const = default;
};
// 33: an application to the user's meeting.
struct Application {
    std::string applicantId, applicantName, date, time, text;
    bool operator==(const Application&) const = default;
};
// 43: an invitation to another meeting.
struct Invitation {
    std::string hostId, hostName, date, time, meetingName, text;
    bool operator==(const Invitation&) const = default;
};
// 41 and 42: an invited user joined.
struct InviteeJoined {
    std::string id, name;
    bool code42;
    bool operator==(const InviteeJoined&) const = default;
};
// 44: an invited user refused.
struct InviteeRefused {
    std::string id;
    bool operator==(const InviteeRefused&) const = default;
};
// 45: an invited user who hosted a room joined; his room has a new host.
struct InviteeHostJoined {
    std::string newHostId, newHostName, inviteeId, inviteeName;
    bool operator==(const InviteeHostJoined&) const = default;
};
// 46 (after leaving his own room) and 47: the user joined a meeting by invitation.
struct JoinedByInvitation {
    bool leftOwnRoom;
    bool operator==(const JoinedByInvitation&) const = default;
};
// 51: the user was sent out of his meeting.
struct SentOut {
    bool operator==(const SentOut&) const = default;
};
// 98: a user went offline.
struct UserOffline {
    std::string id;
    bool operator==(const UserOffline&) const = default;
};
// 99: a user came online.
struct UserOnline {
    std::string id, name;
    bool operator==(const UserOnline&) const = default;
};
// 69: a chat line as the server formed it.
struct ChatLine {
    std::string text;
    bool operator==(const ChatLine&) const = default;
};
// AA: a system notice.
struct SystemNotice {
    std::string text;
    bool operator==(const SystemNotice&) const = default;
};
struct EndpointEntry {
    std::string id, ip;
    int32_t videoPort, slot, speechPort, filePort, capturePort;
    bool operator==(const EndpointEntry&) const = default;
};
// 87: the media endpoints of the members.
struct MediaEndpoints {
    std::vector<EndpointEntry> entries;
    bool operator==(const MediaEndpoints&) const = default;
};

using ServerCommandBody =
    std::variant<LoginAccepted, LoginRefused, IdInUse, UnreadNotices, NoUnreadMessages,
                 StoredMessage, MessageGone, CreateAnswer, MeetingEnded, OnlineUsers, Rooms,
                 NoRooms, Members, NoOtherMembers, MemberLeft, HostChanged, BecameHost, RoomOpened,
                 RoomClosed, RoomHostRenamed, MemberJoined, HostJoined, UnknownVariant,
                 ApplicationAccepted, ApplicationRefused, Application, Invitation, InviteeJoined,
                 InviteeRefused, InviteeHostJoined, JoinedByInvitation, SentOut, UserOffline,
                 UserOnline, ChatLine, SystemNotice, MediaEndpoints>;

struct ServerCommand {
    ServerCommandBody body;
    // The command's length from its layout, its count field or its length field. It may reach
    // past the end of the block (a command cut by the end of a read). Counts and lengths below
    // zero count as zero.
    size_t length;
};

// Reads the command at the front of `block`. Nothing when its first characters match no
// command. Entries of a list command that start beyond the end of the block are not read.
std::optional<ServerCommand> parseServerCommand(std::string_view block);

// The text of a server command as the client reads it. Lists of more than 99 entries and texts
// of more than 999 bytes are cut to what the count and length fields can say; the caller keeps
// every block under the client's 5000-byte read.
std::string formatServerCommand(const ServerCommandBody& body);

}  // namespace jov::protocol
