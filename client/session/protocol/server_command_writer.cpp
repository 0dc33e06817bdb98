// Writing server commands in the layouts the client reads (used by the meeting server).
#include <algorithm>

#include "client/session/protocol/server_commands.h"
#include "platform/text/fields.h"

namespace jov::protocol {

using text::formatNumber;
using text::rightJustify;

namespace {

// The caps fit the two-digit count fields and the three-digit length fields the reader parses.
constexpr size_t kMaxCount = 99;
constexpr size_t kMaxLength = 999;

std::string id8(std::string_view id) {
    return rightJustify(id, 8);
}
std::string name10(std::string_view name) {
    return rightJustify(name, 10);
}

// A length field of `width` digits followed by `separator` and the text.
std::string counted(std::string_view text, size_t width, std::string_view separator) {
    // Text is cut to 999 bytes first, and the length written is that of the cut text, so the
    // reader's length field always matches what follows it.
    const std::string_view cut = text::cutToBytes(text, kMaxLength);
    return formatNumber(static_cast<long long>(cut.size()), width) + std::string(separator) +
           std::string(cut);
}

template <typename Entry, typename WriteEntry>
std::string list(const std::vector<Entry>& entries, WriteEntry write) {
    // At most 99 entries are written, and the count field gives the number actually written, not
    // entries.size().
    const size_t n = std::min(entries.size(), kMaxCount);
    std::string out = formatNumber(static_cast<long long>(n), 2);
    for (size_t k = 0; k < n; ++k) out += write(entries[k]);
    return out;
}

// std::visit needs an overload for every alternative of ServerCommandBody, so each new command
// type needs its operator here. Each layout mirrors the positions parseServerCommand reads, as
// long as every value fits its width.
struct Writer {
    std::string operator()(const LoginAccepted& c) const {
        // Traced: 3 + 10 + 1 + 2 = 16 bytes, the length the reader reports for code 11.
        return "11/" + name10(c.name) + "/" + formatNumber(c.unreadCount, 2);
    }
    std::string operator()(const LoginRefused&) const { return "12"; }
    std::string operator()(const IdInUse&) const { return "13"; }
    std::string operator()(const UnreadNotices& c) const {
        const size_t n = std::min(c.notices.size(), kMaxCount);
        // The slash after the count and each entry's own leading slash produce "//" before the
        // first entry. This puts entries at 5 + 39k, where the reader looks.
        std::string out = "57" + formatNumber(static_cast<long long>(n), 2) + "/";
        for (size_t k = 0; k < n; ++k) {
            const auto& e = c.notices[k];
            out += "/" + id8(e.senderId) + name10(e.senderName) + rightJustify(e.date, 10) +
                   rightJustify(e.time, 8) + formatNumber(e.flag, 2);
        }
        return out;
    }
    std::string operator()(const NoUnreadMessages&) const { return "58"; }
    std::string operator()(const StoredMessage& c) const {
        // No slash follows the code, matching the reader's sender ID at 2..9 and the length at
        // 38..40.
        return std::string(c.requested ? "65" : "82") + id8(c.senderId) + name10(c.senderName) +
               rightJustify(c.date, 10) + rightJustify(c.time, 8) + counted(c.text, 3, "");
    }
    std::string operator()(const MessageGone&) const { return "66"; }
    // The variant character is written straight after "15", giving the 3 bytes the reader expects.
    std::string operator()(const CreateAnswer& c) const { return std::string("15") + c.variant; }
    std::string operator()(const MeetingEnded& c) const { return c.code16 ? "16" : "17"; }
    std::string operator()(const OnlineUsers& c) const {
        return "21" + list(c.users, [](const OnlineUserEntry& e) {
                   return "/" + id8(e.id) + name10(e.name) + formatNumber(e.status, 2) +
                          formatNumber(e.role, 2);
               });
    }
    std::string operator()(const Rooms& c) const {
        return "22" + list(c.rooms, [](const RoomEntry& e) {
                   return "/" + rightJustify(e.name, 30) + "/" + id8(e.hostId) + "/" +
                          rightJustify(e.extra, 2) + "/" + name10(e.hostName);
               });
    }
    std::string operator()(const NoRooms&) const { return "23"; }
    std::string operator()(const Members& c) const {
        return "24" + list(c.members, [](const MemberEntry& e) {
                   return "/" + id8(e.id) + "/" + name10(e.name);
               });
    }
    std::string operator()(const NoOtherMembers&) const { return "25"; }
    std::string operator()(const MemberLeft& c) const {
        // The flag chooses between variants '3' and '1', which the reader maps back to the same
        // flag.
        return std::string(c.offline ? "273/" : "271/") + id8(c.id);
    }
    std::string operator()(const HostChanged& c) const {
        return std::string(c.offline ? "274/" : "272/") + id8(c.newHostId) + "/" +
               name10(c.newHostName) + "/" + id8(c.oldHostId);
    }
    std::string operator()(const BecameHost& c) const {
        return std::string(c.offline ? "277/" : "275/") + id8(c.oldHostId);
    }
    std::string operator()(const RoomOpened& c) const {
        // The 3-digit length lands at 24..26, then a slash, then the room name from 28, as
        // parseVariant27 reads for variant 6.
        return "276/" + id8(c.hostId) + "/" + name10(c.hostName) + "/" +
               counted(c.roomName, 3, "/");
    }
    std::string operator()(const RoomClosed& c) const {
        return std::string(c.offline ? "287/" : "281/") + id8(c.hostId);
    }
    std::string operator()(const RoomHostRenamed& c) const {
        // The host ID is written twice. The reader takes the copy at 13..20.
        return "282/" + id8(c.hostId) + "/" + id8(c.hostId) + "/" + name10(c.hostName);
    }
    std::string operator()(const MemberJoined& c) const {
        return std::string(c.leftOwnRoom ? "284/" : "283/") + id8(c.id) + "/" + name10(c.name);
    }
    std::string operator()(const HostJoined& c) const {
        return "285/" + id8(c.newHostId) + "/" + name10(c.newHostName) + "/" + id8(c.oldHostId) +
               "/" + name10(c.oldHostName);
    }
    // The stored code is echoed as is, so a parsed UnknownVariant writes back its two or three
    // characters.
    std::string operator()(const UnknownVariant& c) const { return c.code; }
    std::string operator()(const ApplicationAccepted& c) const {
        return "31/" + id8(c.successorId) + "/" + name10(c.successorName);
    }
    std::string operator()(const ApplicationRefused&) const { return "32"; }
    std::string operator()(const Application& c) const {
        return "33/" + id8(c.applicantId) + "/" + name10(c.applicantName) + "/" +
               rightJustify(c.date, 10) + "/" + rightJustify(c.time, 10) + "/" +
               counted(c.text, 3, "/");
    }
    std::string operator()(const Invitation& c) const {
        return "43/" + id8(c.hostId) + "/" + name10(c.hostName) + "/" + rightJustify(c.date, 10) +
               "/" + rightJustify(c.time, 10) + "/" + rightJustify(c.meetingName, 30) + "/" +
               counted(c.text, 3, "/");
    }
    std::string operator()(const InviteeJoined& c) const {
        return std::string(c.code42 ? "42/" : "41/") + id8(c.id) + "/" + name10(c.name);
    }
    std::string operator()(const InviteeRefused& c) const { return "44/" + id8(c.id); }
    std::string operator()(const InviteeHostJoined& c) const {
        // The double slash after "45" puts the new host ID at 4..11, where the reader looks,
        // although the code is only two characters.
        return "45//" + id8(c.newHostId) + "/" + name10(c.newHostName) + "/" + id8(c.inviteeId) +
               "/" + name10(c.inviteeName);
    }
    std::string operator()(const JoinedByInvitation& c) const {
        return c.leftOwnRoom ? "46" : "47";
    }
    std::string operator()(const SentOut&) const { return "51"; }
    std::string operator()(const UserOffline& c) const { return "98/" + id8(c.id); }
    std::string operator()(const UserOnline& c) const {
        return "99/" + id8(c.id) + "/" + name10(c.name);
    }
    // Length and text follow the code without a separator, matching the reader's length at 2..4
    // and text at 5.
    std::string operator()(const ChatLine& c) const { return "69" + counted(c.text, 3, ""); }
    std::string operator()(const SystemNotice& c) const { return "AA" + counted(c.text, 3, ""); }
    std::string operator()(const MediaEndpoints& c) const {
        return "87" + list(c.entries, [](const EndpointEntry& e) {
                   // Traced width: 1 + 8 + 1 + 15 + 1 + 8 + 1 + 2 + 1 + 8 + 1 + 8 + 1 + 8 = 64,
                   // the entry size the reader steps by.
                   return "/" + id8(e.id) + "/" + rightJustify(e.ip, 15) + "/" +
                          formatNumber(e.videoPort, 8) + "/" + formatNumber(e.slot, 2) + "/" +
                          formatNumber(e.speechPort, 8) + "/" + formatNumber(e.filePort, 8) + "/" +
                          formatNumber(e.capturePort, 8);
               });
    }
};

}  // namespace

std::string formatServerCommand(const ServerCommandBody& body) {
    // A fresh Writer is built per call. It holds no state, so calls are independent.
    return std::visit(Writer{}, body);
}

}  // namespace jov::protocol
