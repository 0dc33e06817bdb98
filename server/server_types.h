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

// One server command for one connection.
struct Delivery {
    SessionId to;
    CommandText command;
    Delivery(SessionId session, CommandText text) : to(session), command(std::move(text)) {}
    Delivery(SessionId session, std::string text)
        : to(session), command(commandText(std::move(text))) {}
    const std::string& text() const { return *command; }
    bool operator==(const Delivery& other) const {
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
