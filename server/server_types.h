// Basic types of the meeting server: users, sessions, and the commands it hands to the network
// layer for delivery.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jov::server {

using UserId = uint32_t;     // 1 to 99999999
using SessionId = uint64_t;  // one per TCP connection, never reused

inline constexpr UserId kMaxUserId = 99999999;

// One server command (its text, no terminator) for one connection.
struct Delivery {
    SessionId to;
    std::string command;
    bool operator==(const Delivery&) const = default;
};
using Deliveries = std::vector<Delivery>;

// Receives one log line (UTF-8, no line break).
using Logger = std::function<void(const std::string&)>;

// A user ID as the protocol carries it, padding already removed: 1 to 8 decimal digits, not 0.
std::optional<UserId> userIdFrom(std::string_view text);

// The ID as the protocol writes it before padding ("10003").
std::string idText(UserId id);

}  // namespace jov::server
