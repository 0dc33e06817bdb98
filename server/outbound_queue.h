// Commands waiting to be written to one client, taken out as blocks of whole commands. The
// client reads each TCP read as one block of at most 5000 bytes and keeps nothing between
// blocks, so a command must never be split across blocks and a block must stay under 5000.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace jov::server {

// The largest block the server writes: under the client's 5000-byte read.
inline constexpr size_t kMaxBlockBytes = 4999;

class OutboundQueue {
  public:
    void push(std::string command);

    // As many whole commands from the front as fit in `budget` bytes, joined; empty when the
    // first command does not fit (or nothing waits). A command longer than kMaxBlockBytes
    // cannot be delivered whole and is dropped when it reaches the front (the server never
    // forms one: lists are cut to fit).
    std::string takeBlock(size_t budget = kMaxBlockBytes);

    bool empty() const { return commands_.empty(); }
    size_t bytes() const { return bytes_; }
    size_t droppedCommands() const { return dropped_; }

  private:
    std::deque<std::string> commands_;
    size_t bytes_ = 0;
    size_t dropped_ = 0;
};

}  // namespace jov::server
