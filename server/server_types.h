// Basic types of the meeting server: users, sessions, and the commands it hands to the network
// layer for delivery.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jov::server {

using UserId = uint32_t;     // 1 to 99999999
using SessionId = uint64_t;  // one per TCP connection, never reused

inline constexpr UserId kMaxUserId = 99999999;

// A server command's text (no terminator), formatted once: a broadcast's deliveries and the
// queues they wait in share its bytes.
using CommandText = std::shared_ptr<const std::string>;
inline CommandText commandText(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

// Commands read only when a connection has room for them: the tail of a long list walks the
// live roster instead of being copied into the queue, so a newcomer costs one entry, not one
// per user online.
class CommandSource {
  public:
    virtual ~CommandSource() = default;
    // The text of the next command, or nullptr when there is no more.
    virtual const std::string* peek() = 0;
    virtual void advance() = 0;
};

// What a command may pass in a client's queue. News (presence and rooms told to everyone, and
// the tails of the lists) keeps its place among the client's other commands, but a chat line
// changes no table and may go before news still waiting, so a burst of logins never holds up
// a meeting's conversation.
enum class Lane : uint8_t { InOrder, News, Chat };

// One server command for one connection, or a source of several.
struct Delivery {
    SessionId to;
    CommandText command;  // null for a source
    std::shared_ptr<CommandSource> source;
    Lane lane = Lane::InOrder;
    Delivery(SessionId session, CommandText text, Lane kind = Lane::InOrder)
        : to(session), command(std::move(text)), lane(kind) {}
    Delivery(SessionId session, std::string text)
        : to(session), command(commandText(std::move(text))) {}
    Delivery(SessionId session, std::shared_ptr<CommandSource> commands)
        : to(session), source(std::move(commands)), lane(Lane::News) {}
    const std::string& text() const { return *command; }
    bool operator==(const Delivery& other) const {
        if (source || other.source) return to == other.to && source == other.source;
        return to == other.to && *command == *other.command;
    }
};
using Deliveries = std::vector<Delivery>;

// Receives one log line (UTF-8, no line break).
using Logger = std::function<void(const std::string&)>;

// A user ID as the protocol carries it, padding already removed: 1 to 8 decimal digits, not 0.
std::optional<UserId> userIdFrom(std::string_view text);

// The ID as the protocol writes it before padding ("10003").
std::string idText(UserId id);

}  // namespace jov::server
