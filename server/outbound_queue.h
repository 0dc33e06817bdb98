// Commands waiting to be written to one client, taken out as blocks of whole commands. The
// client reads each TCP read as one block of at most 5000 bytes and keeps nothing between
// blocks, so a command must never be split across blocks and a block must stay under 5000.
// A broadcast's text is shared by every queue it waits in; the queue counts what it really
// costs, so that the cap on a client that does not read bounds memory, not payload.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "server/server_types.h"

namespace jov::server {

// The largest block the server writes: under the client's 5000-byte read.
inline constexpr size_t kMaxBlockBytes = 4999;

class OutboundQueue {
  public:
    void push(CommandText command, Lane lane = Lane::InOrder);
    void push(std::string command) { push(commandText(std::move(command))); }
    // Commands read from `source` when they reach the front, in its place among the news.
    void push(std::shared_ptr<CommandSource> source);
    void push(Delivery delivery) {
        if (delivery.source) {
            push(std::move(delivery.source));
        } else {
            push(std::move(delivery.command), delivery.lane);
        }
    }

    // As many whole commands from the front as fit in `budget` bytes, appended to `block`;
    // nothing when the first command does not fit (or nothing waits). A command longer than
    // kMaxBlockBytes cannot be delivered whole and is dropped when it reaches the front (the
    // server never forms one: lists are cut to fit).
    void takeBlock(std::string& block, size_t budget = kMaxBlockBytes);
    std::string takeBlock(size_t budget = kMaxBlockBytes) {
        std::string block;
        takeBlock(block, budget);
        return block;
    }

    bool empty() const { return overtaking_.empty() && entries_.empty(); }
    // The length of the next command (0 when nothing waits).
    size_t frontBytes();
    // The memory the waiting commands hold: each entry's place in the queue, plus the text of
    // a command no one else held when it was queued. A broadcast's one shared text is paid
    // once per event, not per recipient, so no queue counts it.
    size_t memoryBytes() const { return memory_; }
    size_t droppedCommands() const { return dropped_; }

  private:
    struct Entry {
        CommandText text;  // null: the front of sources_
        uint32_t charge;
        Lane lane;
    };
    void popFront(std::deque<Entry>& entries);
    // The front entry's source runs dry: it leaves the queue.
    void dropExhaustedSources();

    // Chat lines queued while only news waited: they go first.
    std::deque<Entry> overtaking_;
    std::deque<Entry> entries_;
    std::deque<std::shared_ptr<CommandSource>> sources_;
    size_t inOrderWaiting_ = 0;  // entries_ that are not news
    size_t memory_ = 0;
    size_t dropped_ = 0;
};

}  // namespace jov::server
