// Splitting and reading client commands on the server's side.
#include "client/session/protocol/client_command_reader.h"

#include <array>
#include <type_traits>

#include "platform/text/fields.h"

namespace jov::protocol {

using text::parseDecimal;
using text::trimLeadingSpaces;

namespace {

// How a command's end is found.
enum class EndRule { FixedLength, ZeroByte, ZeroByteOrEnd };

// One entry of kShapes: the code matched at the start of the unread bytes and, for FixedLength,
// the command's whole length including the code.
struct CommandShape {
    std::string_view code;
    EndRule rule;
    size_t length;  // FixedLength only
};

// Every command the client sends, with how its end is found.
constexpr std::array kShapes = {
    CommandShape{"11", EndRule::FixedLength, 42},  CommandShape{"57", EndRule::FixedLength, 2},
    CommandShape{"86", EndRule::FixedLength, 29},  CommandShape{"73", EndRule::ZeroByte, 0},
    CommandShape{"21", EndRule::FixedLength, 5},   CommandShape{"22", EndRule::FixedLength, 5},
    CommandShape{"24", EndRule::FixedLength, 13},  CommandShape{"87", EndRule::FixedLength, 11},
    CommandShape{"15", EndRule::ZeroByteOrEnd, 0}, CommandShape{"31", EndRule::ZeroByte, 0},
    CommandShape{"35", EndRule::FixedLength, 22},  CommandShape{"36", EndRule::FixedLength, 22},
    CommandShape{"41", EndRule::ZeroByte, 0},      CommandShape{"43", EndRule::FixedLength, 11},
    CommandShape{"44", EndRule::FixedLength, 22},  CommandShape{"61", EndRule::FixedLength, 29},
    CommandShape{"62", EndRule::FixedLength, 40},  CommandShape{"63", EndRule::FixedLength, 11},
    CommandShape{"51", EndRule::FixedLength, 11},  CommandShape{"71", EndRule::FixedLength, 22},
    CommandShape{"16", EndRule::FixedLength, 11},  CommandShape{"17", EndRule::FixedLength, 20},
    CommandShape{"19", EndRule::FixedLength, 31},  CommandShape{"69", EndRule::ZeroByte, 0},
    CommandShape{"x", EndRule::FixedLength, 1},
};

// The two-character codes are all distinct and none starts with "x", so at most one shape matches
// and the table's order does not matter. Null for bytes such as "9" or "ab".
const CommandShape* shapeOf(std::string_view rest) {
    for (const auto& shape : kShapes) {
        if (rest.starts_with(shape.code)) return &shape;
    }
    return nullptr;
}

// True when `rest` may be the start of a command whose code has not fully arrived.
bool mayStartCommand(std::string_view rest) {
    // Codes are at most two characters, so two or more bytes that matched no shape can never
    // become a command with more bytes. A lone "1" or "6" may still be one, so splitting waits for
    // more bytes.
    if (rest.size() >= 2) return false;
    for (const auto& shape : kShapes) {
        if (shape.code.starts_with(rest)) return true;
    }
    return false;
}

// Returns the position after at most `most` zero bytes from `at`, stopping at the first non-zero
// byte or the end. Between commands the loop allows any count; after a fixed-length command it
// allows two, and the loop's top skips any more.
size_t skipZeros(std::string_view bytes, size_t at, size_t most) {
    size_t end = at;
    while (end < bytes.size() && end - at < most && bytes[end] == '\0') ++end;
    return end;
}

// Where a command sent with zero bytes starts at the end of a bare 15's text, or the text's
// size when none does. The introduction starts at position 46.
size_t followingCommandStart(std::string_view text);

}  // namespace

// The frames are views into `bytes`, so they stay valid only while the caller's buffer does.
ClientStreamSplit splitClientCommands(std::string_view bytes) {
    ClientStreamSplit out;
    size_t at = 0;
    while (true) {
        at = skipZeros(bytes, at, bytes.size());
        // Set before each attempt, so every break leaves consumed at the start of the unfinished
        // command, and a finished buffer leaves it at bytes.size().
        out.consumed = at;
        if (at == bytes.size()) break;
        const std::string_view rest = bytes.substr(at);
        const CommandShape* shape = shapeOf(rest);
        if (shape == nullptr) {
            if (mayStartCommand(rest)) break;  // a code cut by the end of the read
            // Garbage runs up to the next zero byte or the end: "ab\0x" gives Garbage "ab", then
            // the loop skips the zero and reads the keep-alive "x".
            const size_t zero = rest.find('\0');
            const size_t length = zero == std::string_view::npos ? rest.size() : zero;
            out.frames.push_back({FrameKind::Garbage, rest.substr(0, length)});
            at += length;
            continue;
        }
        if (shape->rule == EndRule::FixedLength) {
            // No field of a fixed-length command holds a zero byte: one inside it ends a
            // malformed command, which must not swallow the start of the next.
            const size_t zero = rest.substr(0, shape->length).find('\0');
            // For example, "21/5\0x" finds a zero at 4 inside the 5-byte shape, so "21/5" becomes
            // Garbage and "x" is still read.
            if (zero != std::string_view::npos) {
                out.frames.push_back({FrameKind::Garbage, rest.substr(0, zero)});
                at += zero;
                continue;
            }
            // Tested after the zero search, so a short command that already holds a zero becomes
            // garbage instead of waiting.
            if (rest.size() < shape->length) break;  // not all here yet
            out.frames.push_back({FrameKind::Command, rest.substr(0, shape->length)});
            at = skipZeros(bytes, at + shape->length, 2);
            continue;
        }
        // Only the first 1025 bytes are searched, so a terminated text of up to 1024 bytes is
        // accepted.
        const size_t zero = rest.substr(0, kMaxClientCommandBytes + 1).find('\0');
        if (zero != std::string_view::npos) {
            const std::string_view text = rest.substr(0, zero);
            // Only a bare 15 can hide a second command: the zero byte that ends its text belongs
            // to the command sent after it.
            const size_t follower =
                shape->rule == EndRule::ZeroByteOrEnd ? followingCommandStart(text) : text.size();
            out.frames.push_back({FrameKind::Command, text.substr(0, follower)});
            if (follower < text.size()) {
                out.frames.push_back({FrameKind::Command, text.substr(follower)});
            }
            at += zero;
        } else if (rest.size() > kMaxClientCommandBytes) {
            out.frames.push_back({FrameKind::Garbage, rest.substr(0, kMaxClientCommandBytes)});
            at += kMaxClientCommandBytes;
        } else if (shape->rule == EndRule::ZeroByteOrEnd) {
            out.frames.push_back({FrameKind::Command, rest});
            at = bytes.size();
        } else {
            // A zero-terminated command of up to 1024 bytes waits for its zero byte; consumed
            // stays at its start.
            break;  // its zero byte has not arrived yet
        }
    }
    return out;
}

namespace {

// Checks a text against a layout: its length and the positions that must hold "/".
bool hasLayout(std::string_view text, size_t length, std::initializer_list<size_t> slashes) {
    // Callers pass only positions below `length`, so once the size matches, every index is in
    // range.
    if (text.size() != length) return false;
    for (size_t at : slashes) {
        if (text[at] != '/') return false;
    }
    return true;
}

// Unlike hasLayout, no length is required, and a position past the end fails the check.
bool hasSlashesAt(std::string_view text, std::initializer_list<size_t> slashes) {
    for (size_t at : slashes) {
        if (at >= text.size() || text[at] != '/') return false;
    }
    return true;
}

// A fixed-width field with its padding removed.
std::string padded(std::string_view text, size_t first, size_t width) {
    return std::string(trimLeadingSpaces(text.substr(first, width)));
}

// The list has the form "/%8s" repeated, so ID k sits at 9k+1 and is 8 wide.
std::vector<std::string> idsFrom(std::string_view list, size_t count) {
    std::vector<std::string> ids;
    for (size_t k = 0; k < count; ++k) ids.push_back(padded(list, 9 * k + 1, 8));
    return ids;
}

// Callers pass count+1 so the slash that closes the list is checked too.
bool slashesEveryNine(std::string_view list, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        if (list[9 * k] != '/') return false;
    }
    return true;
}

std::optional<ClientRequest> parseChat(std::string_view text) {
    if (text.size() < 4 || text[2] != '/') return std::nullopt;
    if (text[3] == '0') {
        if (text.size() < 14 || !hasSlashesAt(text, {4, 13})) return std::nullopt;
        return ChatRequest{false, padded(text, 5, 8), {}, std::string(text.substr(14))};
    }
    if (text[3] != '1') return std::nullopt;
    // "69/1", "/%8s" per addressee, "/", the text, the count: the count (one digit below ten
    // addressees) is read from the end, then the list is checked against it.
    for (size_t digits = 1; digits <= 2; ++digits) {
        if (text.size() < 5 + digits) continue;
        const std::string_view countText = text.substr(text.size() - digits);
        if (countText.find_first_not_of("0123456789") != std::string_view::npos) continue;
        const auto count = static_cast<size_t>(parseDecimal(countText));
        const size_t textStart = 4 + 9 * count + 1;
        // Because size is at least 5+digits, text.size()-digits cannot wrap, and this check keeps
        // the list and text substrs inside the text.
        if (count == 0 || textStart > text.size() - digits) continue;
        const std::string_view list = text.substr(4, 9 * count + 1);
        if (!slashesEveryNine(list, count + 1)) continue;
        return ChatRequest{true,
                           {},
                           idsFrom(list, count),
                           std::string(text.substr(textStart, text.size() - digits - textStart))};
    }
    return std::nullopt;
}

std::optional<ClientRequest> parseInvite(std::string_view text) {
    // "41", then the list "/%8s" repeated count times, then "/", then a two-digit count: 9·count+5
    // bytes, so 23 bytes means two invitees. The trailing count is read as sent and is not
    // compared with the list.
    if (text.size() < 5 || (text.size() - 5) % 9 != 0) return std::nullopt;
    const size_t count = (text.size() - 5) / 9;
    const std::string_view list = text.substr(2, 9 * count + 1);
    if (!slashesEveryNine(list, count + 1)) return std::nullopt;
    return InviteRequest{idsFrom(list, count), parseDecimal(text.substr(text.size() - 2))};
}

}  // namespace

// The keep-alive is tested before the size check because it is the one single-byte command. Each
// other code must match its exact layout or nothing is returned.
std::optional<ClientRequest> parseClientCommand(std::string_view t) {
    if (t == "x") return KeepAliveRequest{};
    if (t.size() < 2) return std::nullopt;
    const std::string_view code = t.substr(0, 2);
    // The number is at 3 (8 wide), the password at 12 (10 wide), the LAN address at 23 (15 wide),
    // and the remaining 4 bytes from 38 are the version.
    if (code == "11" && hasLayout(t, 42, {2, 11, 22})) {
        return LoginRequest{parseDecimal(t.substr(3, 8)), padded(t, 12, 10), padded(t, 23, 15),
                            std::string(t.substr(38))};
    }
    if (code == "57" && t.size() == 2) return UnreadNoticesRequest{};
    if (code == "86" && hasLayout(t, 29, {2, 11, 20})) {
        return StoredMessageRequest{padded(t, 3, 8), padded(t, 12, 8), padded(t, 21, 8)};
    }
    if (code == "73" && t.size() >= 12 && hasSlashesAt(t, {2, 11})) {
        return LeaveMessageRequest{padded(t, 3, 8), std::string(t.substr(12))};
    }
    if (code == "21" && hasLayout(t, 5, {2})) return OnlineUsersRequest{parseDecimal(t.substr(3))};
    if (code == "22" && hasLayout(t, 5, {2})) return RoomsRequest{parseDecimal(t.substr(3))};
    // 24 alone needs a fixed "1" after its code, checked as the literal prefix "24/1/".
    if (code == "24" && t.size() == 13 && t.starts_with("24/1/")) {
        return MemberListRequest{padded(t, 5, 8)};
    }
    if (code == "87" && hasLayout(t, 11, {2})) return MediaEndpointsRequest{padded(t, 3, 8)};
    // The value is the single digit at 3 with no slash before the name field at 4. The meeting
    // name spans 15 to 44, and the free introduction starts after the slash at 45.
    if (code == "15" && t.size() >= 46 && hasSlashesAt(t, {2, 14, 45})) {
        return CreateMeetingRequest{parseDecimal(t.substr(3, 1)), padded(t, 4, 10),
                                    padded(t, 15, 30), std::string(t.substr(46))};
    }
    if (code == "31" && t.size() >= 32 && hasSlashesAt(t, {2, 11, 20, 31})) {
        return ApplyRequest{padded(t, 3, 8), padded(t, 12, 8), padded(t, 21, 10),
                            std::string(t.substr(32))};
    }
    // 35 and 36 share one layout, and accepted is true only for 35.
    if ((code == "35" || code == "36") && hasLayout(t, 22, {2, 11})) {
        return ApplicationAnswer{code == "35", padded(t, 3, 8), padded(t, 12, 10)};
    }
    if (code == "41") return parseInvite(t);
    if (code == "43" && hasLayout(t, 11, {2})) return AcceptInvitationRequest{padded(t, 3, 8)};
    if (code == "44" && hasLayout(t, 22, {2, 11})) {
        return RefuseInvitationRequest{padded(t, 3, 8), padded(t, 12, 10)};
    }
    if (code == "61" && hasLayout(t, 29, {2, 11, 20})) {
        return AcceptLeavingMeetingRequest{padded(t, 3, 8), padded(t, 12, 8), padded(t, 21, 8)};
    }
    if (code == "62" && hasLayout(t, 40, {2, 11, 20, 31})) {
        return AcceptHandingOverRequest{padded(t, 3, 8), padded(t, 12, 8), padded(t, 21, 10),
                                        padded(t, 32, 8)};
    }
    if (code == "63" && hasLayout(t, 11, {2})) return AcceptEndingMeetingRequest{padded(t, 3, 8)};
    if (code == "51" && hasLayout(t, 11, {2})) return SendOutRequest{padded(t, 3, 8)};
    if (code == "71" && hasLayout(t, 22, {2, 11})) {
        return CandidateHostRequest{padded(t, 3, 8), padded(t, 12, 10)};
    }
    if (code == "16" && hasLayout(t, 11, {2})) return LeaveAloneRequest{padded(t, 3, 8)};
    if (code == "17" && hasLayout(t, 20, {2, 11})) {
        return LeaveAsMemberRequest{padded(t, 3, 8), padded(t, 12, 8)};
    }
    if (code == "19" && hasLayout(t, 31, {2, 11, 20})) {
        return LeaveHandingOverRequest{padded(t, 3, 8), padded(t, 12, 8), padded(t, 21, 10)};
    }
    if (code == "69") return parseChat(t);
    return std::nullopt;
}

namespace {

// Commands whose terminator form puts zero bytes after them.
bool endsWithZeros(const ClientRequest& request) {
    // False for the eight types listed, so followingCommandStart never splits off a command of
    // those kinds.
    return std::visit(
        [](const auto& r) {
            using T = std::decay_t<decltype(r)>;
            return !(std::is_same_v<T, LoginRequest> || std::is_same_v<T, StoredMessageRequest> ||
                     std::is_same_v<T, CreateMeetingRequest> ||
                     std::is_same_v<T, AcceptHandingOverRequest> ||
                     std::is_same_v<T, AcceptEndingMeetingRequest> ||
                     std::is_same_v<T, LeaveAloneRequest> ||
                     std::is_same_v<T, LeaveAsMemberRequest> ||
                     std::is_same_v<T, LeaveHandingOverRequest>);
        },
        request);
}

// Tries each start from 46 upward and takes the first suffix that parses as a zero-terminated
// kind, which gives the shortest introduction. For a 15 text of 46 header bytes plus "hix", the
// suffixes "hix" and "ix" fail and "x" parses, so the 15 ends with "hi" and a keep-alive follows.
size_t followingCommandStart(std::string_view text) {
    constexpr size_t kIntroductionStart = 46;
    for (size_t start = kIntroductionStart; start < text.size(); ++start) {
        const auto request = parseClientCommand(text.substr(start));
        if (request && endsWithZeros(*request)) return start;
    }
    return text.size();
}

}  // namespace

}  // namespace jov::protocol
