// Blocks of whole commands.
#include "server/outbound_queue.h"

namespace jov::server {

void OutboundQueue::push(std::string command) {
    if (command.empty()) return;
    bytes_ += command.size();
    commands_.push_back(std::move(command));
}

std::string OutboundQueue::takeBlock(size_t budget) {
    std::string block;
    while (!commands_.empty()) {
        const std::string& front = commands_.front();
        if (front.size() > kMaxBlockBytes) {
            bytes_ -= front.size();
            commands_.pop_front();
            ++dropped_;
            continue;
        }
        if (block.size() + front.size() > budget) break;
        block += front;
        bytes_ -= front.size();
        commands_.pop_front();
    }
    return block;
}

}  // namespace jov::server
