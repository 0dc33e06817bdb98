// The roster in login order and the list tails read from it.
#include "server/presence_roster.h"

#include <algorithm>

namespace jov::server {

// A Tail keeps login orders, not indexes, so removals that shift entries_ do not move its place.
// Its shared pointer keeps the roster alive while the queue holds the tail.
class PresenceRoster::Tail final : public CommandSource {
  public:
    Tail(std::shared_ptr<const PresenceRoster> roster, uint64_t after, uint64_t last)
        : roster_(std::move(roster)), after_(after), last_(last) {}

    const std::string* peek() override {
        const auto next = roster_->after(after_);
        // Entries with an order above last_ logged in after the tail was made, so they are not
        // part of it.
        if (next == roster_->entries_.end() || next->order > last_) return nullptr;
        return next->presence.get();
    }
    void advance() override {
        const auto next = roster_->after(after_);
        // With nothing left, after_ becomes last_, so every later peek returns null.
        after_ = next == roster_->entries_.end() ? last_ : next->order;
    }

  private:
    std::shared_ptr<const PresenceRoster> roster_;
    uint64_t after_;  // the last entry read
    uint64_t last_;   // the last entry that belongs to the tail
};

void PresenceRoster::add(UserId user, CommandText presence) {
    entries_.push_back(Entry{nextOrder_++, user, std::move(presence)});
}

void PresenceRoster::remove(UserId user) {
    // erase_if keeps the remaining entries in their order, which the binary search in after()
    // needs.
    std::erase_if(entries_, [&](const Entry& entry) { return entry.user == user; });
}

std::vector<PresenceRoster::Entry>::const_iterator PresenceRoster::after(uint64_t order) const {
    return std::upper_bound(entries_.begin(), entries_.end(), order,
                            [](uint64_t value, const Entry& entry) { return value < entry.order; });
}

std::shared_ptr<CommandSource> PresenceRoster::tail(size_t first) {
    if (first >= entries_.size()) return nullptr;
    // With first = 2, `after` is the order of the second entry, so the tail starts with the third.
    // Orders start at 1, so 0 covers first = 0.
    const uint64_t after = first == 0 ? 0 : entries_[first - 1].order;
    return std::make_shared<Tail>(shared_from_this(), after, entries_.back().order);
}

}  // namespace jov::server
