// Reading server commands at their fixed positions, with each command's length.
#include <algorithm>

#include "client/session/protocol/server_commands.h"
#include "platform/text/fields.h"

namespace jov::protocol {

namespace {

// The characters of positions first..last (both included) of a command, as far as the block
// holds them.
class Fields {
  public:
    // Only a view is held, so the block must outlive every Fields made from it, including the
    // entry views.
    explicit Fields(std::string_view command) : command_(command) {}

    std::string text(size_t first, size_t last) const {
        // Positions are zero-based and inclusive, so text(3, 12) is 10 characters. A field
        // starting past the end reads as empty, and substr clamps a field cut short by the block's
        // end.
        if (first >= command_.size()) return {};
        return std::string(command_.substr(first, last - first + 1));
    }
    // Counts and lengths: a non-number reads as 0 and nothing counts below zero.
    size_t count(size_t first, size_t last) const {
        // parseDecimal's result is floored at zero before the cast, so a negative value cannot
        // wrap to a huge size_t.
        return static_cast<size_t>(std::max(0, text::parseDecimal(text(first, last))));
    }
    int32_t number(size_t first, size_t last) const {
        return text::parseDecimal(text(first, last));
    }
    // The fields of entry k of a list of `size`-character entries that starts at `first`;
    // nothing when the entry starts past the end of the block.
    std::optional<Fields> entry(size_t first, size_t size, size_t k) const {
        const size_t at = first + size * k;
        // Positions read from the returned Fields are relative to the entry's start. Each entry
        // begins with its slash at offset 0, which is why the entry readers start at 1.
        if (at >= command_.size()) return std::nullopt;
        return Fields(command_.substr(at));
    }
    // The text of a length field L followed by L characters starting at `first`.
    std::string counted(size_t first, size_t length) const {
        // Returning early for zero avoids text(first, first - 1), whose length arithmetic would
        // rely on wrap-around.
        if (length == 0) return {};
        return text(first, first + length - 1);
    }

  private:
    std::string_view command_;
};

template <typename Entry, typename ReadEntry>
std::vector<Entry> readList(const Fields& f, size_t first, size_t size, size_t n, ReadEntry read) {
    std::vector<Entry> out;
    for (size_t k = 0; k < n; ++k) {
        auto e = f.entry(first, size, k);
        // Reading stops at the first entry that starts past the block's end, so a count larger
        // than the data yields fewer entries. The callers' reported lengths still use the count: a
        // 21 with count 3 and two entries reports 4 + 69 = 73.
        if (!e) break;
        out.push_back(read(*e));
    }
    return out;
}

std::optional<ServerCommand> parseVariant27(const Fields& f, char variant) {
    switch (variant) {
        case '1':
        case '3':
            // The third character picks the variant. Paired variants share one struct and differ
            // by the flag: '1' gives false, '3' true. The ID sits at 4..11 after "27x/".
            return ServerCommand{MemberLeft{f.text(4, 11), variant == '3'}, 12};
        case '2':
        case '4':
            return ServerCommand{
                HostChanged{f.text(4, 11), f.text(13, 22), f.text(24, 31), variant == '4'}, 32};
        case '5':
        case '7':
            return ServerCommand{BecameHost{f.text(4, 11), variant == '7'}, 12};
        case '6': {
            const size_t length = f.count(24, 26);
            // RoomOpened's length field is at 24..26 and its text starts at 28. A length of 5
            // gives 33.
            return ServerCommand{RoomOpened{f.text(4, 11), f.text(13, 22), f.counted(28, length)},
                                 28 + length};
        }
        default:
            return std::nullopt;
    }
}

std::optional<ServerCommand> parseVariant28(const Fields& f, char variant) {
    switch (variant) {
        case '1':
        case '7':
            return ServerCommand{RoomClosed{f.text(4, 11), variant == '7'}, 12};
        case '2':
            // The host ID is read from 13..20, the second copy, so whatever fills 4..11 is
            // ignored. The writer puts the same ID in both places.
            return ServerCommand{RoomHostRenamed{f.text(13, 20), f.text(22, 31)}, 32};
        case '3':
        case '4':
            return ServerCommand{MemberJoined{f.text(4, 11), f.text(13, 22), variant == '4'}, 23};
        case '5':
            return ServerCommand{
                HostJoined{f.text(4, 11), f.text(13, 22), f.text(24, 31), f.text(33, 42)}, 43};
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<ServerCommand> parseServerCommand(std::string_view block) {
    // A code needs two characters. A third character is optional and reads as '\0' when absent;
    // neither variant switch accepts '\0', so a bare "27" or "28" becomes UnknownVariant.
    if (block.size() < 2) return std::nullopt;
    const std::string_view code = block.substr(0, 2);
    const Fields f(block);
    const char third = block.size() > 2 ? block[2] : '\0';

    // Traced: "11/" + name at 3..12 + "/" + count at 14..15 gives 16.
    if (code == "11") return ServerCommand{LoginAccepted{f.text(3, 12), f.number(14, 15)}, 16};
    if (code == "12") return ServerCommand{LoginRefused{}, 2};
    if (code == "13") return ServerCommand{IdInUse{}, 2};
    if (code == "57") {
        const size_t n = f.count(2, 3);
        // Entries are 39 bytes starting at 5, after "57", the 2-digit count and a slash. Each
        // entry's own slash makes the double slash the writer produces.
        auto notices = readList<UnreadNotice>(f, 5, 39, n, [](const Fields& e) {
            return UnreadNotice{e.text(1, 8), e.text(9, 18), e.text(19, 28), e.text(29, 36),
                                e.number(37, 38)};
        });
        return ServerCommand{UnreadNotices{std::move(notices)}, 5 + 39 * n};
    }
    if (code == "58") return ServerCommand{NoUnreadMessages{}, 2};
    if (code == "65" || code == "82") {
        // No slash follows the 65/82 code, so the sender ID starts at 2. The 3-digit length sits
        // at 38..40 and the text starts at 41.
        const size_t length = f.count(38, 40);
        return ServerCommand{StoredMessage{code == "65", f.text(2, 9), f.text(10, 19),
                                           f.text(20, 29), f.text(30, 37), f.counted(41, length)},
                             41 + length};
    }
    if (code == "66") return ServerCommand{MessageGone{}, 2};
    // The reported length is 3 even when the block holds only the two-character code, in which
    // case the answer carries '\0'.
    if (code == "15") return ServerCommand{CreateAnswer{third}, 3};
    if (code == "16" || code == "17") return ServerCommand{MeetingEnded{code == "16"}, 2};
    if (code == "21") {
        const size_t n = f.count(2, 3);
        auto users = readList<OnlineUserEntry>(f, 4, 23, n, [](const Fields& e) {
            return OnlineUserEntry{e.text(1, 8), e.text(9, 18), e.number(19, 20), e.number(21, 22)};
        });
        return ServerCommand{OnlineUsers{std::move(users)}, 4 + 23 * n};
    }
    if (code == "22") {
        const size_t n = f.count(2, 3);
        auto rooms = readList<RoomEntry>(f, 4, 54, n, [](const Fields& e) {
            return RoomEntry{e.text(1, 30), e.text(32, 39), e.text(41, 42), e.text(44, 53)};
        });
        return ServerCommand{Rooms{std::move(rooms)}, 4 + 54 * n};
    }
    if (code == "23") return ServerCommand{NoRooms{}, 2};
    if (code == "24") {
        const size_t n = f.count(2, 3);
        auto members = readList<MemberEntry>(f, 4, 20, n, [](const Fields& e) {
            return MemberEntry{e.text(1, 8), e.text(10, 19)};
        });
        return ServerCommand{Members{std::move(members)}, 4 + 20 * n};
    }
    if (code == "25") return ServerCommand{NoOtherMembers{}, 2};
    if (code == "27" || code == "28") {
        auto parsed = code == "27" ? parseVariant27(f, third) : parseVariant28(f, third);
        if (parsed) return parsed;
        // The length is 0 rather than a guessed size. The code copied is at most three characters.
        return ServerCommand{UnknownVariant{std::string(block.substr(0, 3))}, 0};
    }
    if (code == "45") {
        return ServerCommand{
            InviteeHostJoined{f.text(4, 11), f.text(13, 22), f.text(24, 31), f.text(33, 42)}, 43};
    }
    if (code == "31") return ServerCommand{ApplicationAccepted{f.text(3, 10), f.text(12, 21)}, 22};
    if (code == "32") return ServerCommand{ApplicationRefused{}, 2};
    if (code == "33") {
        // Traced against the writer: ID 3..10, name 12..21, date 23..32, time 34..43, length
        // 45..47, slash at 48, text from 49.
        const size_t length = f.count(45, 47);
        return ServerCommand{Application{f.text(3, 10), f.text(12, 21), f.text(23, 32),
                                         f.text(34, 43), f.counted(49, length)},
                             49 + length};
    }
    if (code == "46" || code == "47") return ServerCommand{JoinedByInvitation{code == "46"}, 2};
    if (code == "43") {
        // The invitation adds a 30-wide meeting name at 45..74 before the length at 76..78, so the
        // text starts at 80.
        const size_t length = f.count(76, 78);
        return ServerCommand{Invitation{f.text(3, 10), f.text(12, 21), f.text(23, 32),
                                        f.text(34, 43), f.text(45, 74), f.counted(80, length)},
                             80 + length};
    }
    if (code == "41" || code == "42") {
        return ServerCommand{InviteeJoined{f.text(3, 10), f.text(12, 21), code == "42"}, 22};
    }
    if (code == "44") return ServerCommand{InviteeRefused{f.text(3, 10)}, 11};
    if (code == "51") return ServerCommand{SentOut{}, 2};
    if (code == "98") return ServerCommand{UserOffline{f.text(3, 10)}, 11};
    if (code == "99") return ServerCommand{UserOnline{f.text(3, 10), f.text(12, 21)}, 22};
    if (code == "69" || code == "AA") {
        // Both codes use a 3-digit length at 2..4, with the text directly at 5 and no separator.
        const size_t length = f.count(2, 4);
        std::string text = f.counted(5, length);
        if (code == "69") return ServerCommand{ChatLine{std::move(text)}, 5 + length};
        return ServerCommand{SystemNotice{std::move(text)}, 5 + length};
    }
    if (code == "87") {
        const size_t n = f.count(2, 3);
        // Each endpoint entry is 64 bytes: slash, 8-wide ID, then 15-, 8-, 2-, 8-, 8- and 8-wide
        // fields, each after a slash.
        auto entries = readList<EndpointEntry>(f, 4, 64, n, [](const Fields& e) {
            return EndpointEntry{e.text(1, 8),     e.text(10, 24),   e.number(26, 33),
                                 e.number(35, 36), e.number(38, 45), e.number(47, 54),
                                 e.number(56, 63)};
        });
        return ServerCommand{MediaEndpoints{std::move(entries)}, 4 + 64 * n};
    }
    // Any unrecognised code yields nothing; no length is reported for it.
    return std::nullopt;
}

}  // namespace jov::protocol
