// The public address and port of every media socket of every online user, as learnt from the
// 20-byte announcements each socket sends to the server's UDP port.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/server_types.h"

namespace jov::server {

inline constexpr int kMediaSockets = 16;  // 0-7 video, 8-15 speech

struct MediaEndpoint {
    std::string address;  // dotted IPv4
    uint16_t port = 0;
    bool operator==(const MediaEndpoint&) const = default;
};

class EndpointBook {
  public:
    // Records socket `index` of `user`; true when this changed what was known.
    bool record(UserId user, int index, MediaEndpoint endpoint);
    void forget(UserId user);
    std::optional<MediaEndpoint> find(UserId user, int index) const;
    // The address the user's announcements come from, if any arrived.
    std::optional<std::string> addressOf(UserId user) const;

  private:
    std::unordered_map<UserId, std::array<std::optional<MediaEndpoint>, kMediaSockets>> sockets_;
};

}  // namespace jov::server
