// Blocks of whole commands.
#include "server/outbound_queue.h"

namespace jov::server {

namespace {

// What one text costs when it is held alone: the string and its count block, and its
// characters when they do not fit inside the string.
size_t textCost(const std::string& text) {
    constexpr size_t kSharedStringOverhead = 64;  // control block, string object, allocator
    return kSharedStringOverhead + (text.size() > 15 ? text.capacity() + 1 : 0);
}

}  // namespace

void OutboundQueue::push(CommandText command) {
    if (!command || command->empty()) return;
    const size_t charge = sizeof(Entry) + (command.use_count() == 1 ? textCost(*command) : 0);
    memory_ += charge;
    entries_.push_back(Entry{std::move(command), charge});
}

void OutboundQueue::popFront() {
    memory_ -= entries_.front().charge;
    entries_.pop_front();
}

void OutboundQueue::takeBlock(std::string& block, size_t budget) {
    const size_t start = block.size();
    while (!entries_.empty()) {
        const std::string& front = *entries_.front().text;
        if (front.size() > kMaxBlockBytes) {
            popFront();
            ++dropped_;
            continue;
        }
        if (block.size() - start + front.size() > budget) break;
        block += front;
        popFront();
    }
}

}  // namespace jov::server
