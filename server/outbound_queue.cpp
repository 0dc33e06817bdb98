// Blocks of whole commands.
#include "server/outbound_queue.h"

namespace jov::server {

namespace {

// What one text costs when it is held alone: the string and its count block, and its
// characters when they do not fit inside the string.
size_t textCost(const std::string& text) {
    // Texts of up to 15 characters are counted as stored inside the string object. A longer one
    // adds its capacity plus its terminator, so 100 characters at capacity 100 cost 64 + 101 =
    // 165.
    constexpr size_t kSharedStringOverhead = 64;  // control block, string object, allocator
    return kSharedStringOverhead + (text.size() > 15 ? text.capacity() + 1 : 0);
}

}  // namespace

void OutboundQueue::push(CommandText command, Lane lane) {
    if (!command || command->empty()) return;
    // A text held only by this entry is charged in full. A broadcast text already shared with
    // other queues charges just its Entry.
    const size_t charge = sizeof(Entry) + (command.use_count() == 1 ? textCost(*command) : 0);
    memory_ += charge;
    // Chat overtakes only while no in-order entry waits, so it can pass news but never a command
    // that must stay in order.
    if (lane == Lane::Chat && inOrderWaiting_ == 0) {
        overtaking_.push_back(Entry{std::move(command), static_cast<uint32_t>(charge), lane});
        return;
    }
    if (lane != Lane::News) ++inOrderWaiting_;
    entries_.push_back(Entry{std::move(command), static_cast<uint32_t>(charge), lane});
}

// The entry's null text marks its place. sources_ holds the sources in the same order as those
// null entries.
void OutboundQueue::push(std::shared_ptr<CommandSource> source) {
    if (!source) return;
    constexpr size_t kSourceCharge = sizeof(Entry) + 64;  // its entry and its own small object
    memory_ += kSourceCharge;
    sources_.push_back(std::move(source));
    entries_.push_back(Entry{nullptr, static_cast<uint32_t>(kSourceCharge), Lane::News});
}

// Only entries_ count toward inOrderWaiting_; popping a null entry pops its matching source.
void OutboundQueue::popFront(std::deque<Entry>& entries) {
    const Entry& front = entries.front();
    memory_ -= front.charge;
    if (&entries == &entries_ && front.lane != Lane::News) --inOrderWaiting_;
    if (front.text == nullptr) sources_.pop_front();
    entries.pop_front();
}

void OutboundQueue::dropExhaustedSources() {
    while (!entries_.empty() && entries_.front().text == nullptr &&
           sources_.front()->peek() == nullptr) {
        popFront(entries_);
    }
}

// Overtaking chat is checked first, the same order takeBlock takes commands in.
size_t OutboundQueue::frontBytes() {
    if (!overtaking_.empty()) return overtaking_.front().text->size();
    dropExhaustedSources();
    if (entries_.empty()) return 0;
    const Entry& front = entries_.front();
    return front.text != nullptr ? front.text->size() : sources_.front()->peek()->size();
}

// fits measures only what this call appends, so `block` may already hold data. With a 4999-byte
// budget and commands of 3000 and 2500 bytes waiting, only the first is taken.
void OutboundQueue::takeBlock(std::string& block, size_t budget) {
    const size_t start = block.size();
    const auto fits = [&](const std::string& text) {
        return block.size() - start + text.size() <= budget;
    };
    while (!overtaking_.empty()) {
        const std::string& front = *overtaking_.front().text;
        if (!fits(front)) return;
        block += front;
        popFront(overtaking_);
    }
    while (!entries_.empty()) {
        const Entry& entry = entries_.front();
        if (entry.text == nullptr) {
            CommandSource& source = *sources_.front();
            const std::string* next = source.peek();
            if (next == nullptr) {
                popFront(entries_);
            } else if (next->size() > kMaxBlockBytes) {
                source.advance();
                ++dropped_;
            } else if (!fits(*next)) {
                return;
            } else {
                block += *next;
                source.advance();
            }
            continue;
        }
        if (entry.text->size() > kMaxBlockBytes) {
            popFront(entries_);
            ++dropped_;
            continue;
        }
        if (!fits(*entry.text)) return;
        block += *entry.text;
        popFront(entries_);
    }
}

}  // namespace jov::server
