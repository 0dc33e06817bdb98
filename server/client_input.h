// The bytes one client has sent, turned into commands: each read is split on its own (a bare
// 15 ends at the end of its read, unless the read ends before its fixed part), and only the
// start of a command that has not fully arrived is kept in front of the next read, so what is
// held stays under one command's limit.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "client/session/protocol/protocol.h"

namespace jov::server {

class ClientInput {
  public:
    // One command read from the stream: the request, or nothing when the bytes are garbage or
    // do not have the layout of their code (`raw` says what they were).
    using OnCommand = std::function<bool(const std::optional<protocol::ClientRequest>& request,
                                         std::string_view raw)>;

    // Splits `read` (after what was kept) and calls `onCommand` for each command in order;
    // `onCommand` returns false to stop (the rest is dropped).
    void feed(std::string_view read, const OnCommand& onCommand);
    size_t pendingBytes() const { return pending_.size(); }

  private:
    std::string pending_;
};

}  // namespace jov::server
