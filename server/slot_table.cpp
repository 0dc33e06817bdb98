// Window slots per receiver.
#include "server/slot_table.h"

namespace jov::server {

// A user with no entry yet has every slot free, so slot 0; otherwise the lowest slot holding 0, or
// nothing when all seven are taken.
std::optional<int> SlotTable::freeSlot(UserId owner) const {
    const auto found = slots_.find(owner);
    if (found == slots_.end()) return 0;
    for (int s = 0; s < kSlotsPerUser; ++s) {
        if (found->second[static_cast<size_t>(s)] == 0) return s;
    }
    return std::nullopt;
}

bool SlotTable::pair(UserId a, UserId b) {
    // Refuses pairing a user with himself and a pair already present on either side, so pair never
    // gives the same peer a second slot.
    if (a == b || slotOf(a, b) || slotOf(b, a)) return false;
    const auto slotA = freeSlot(a);
    const auto slotB = freeSlot(b);
    // Both free slots are found before either is written, so a refusal leaves the table unchanged.
    if (!slotA || !slotB) return false;
    slots_[a][static_cast<size_t>(*slotA)] = b;
    slots_[b][static_cast<size_t>(*slotB)] = a;
    return true;
}

void SlotTable::release(UserId user) {
    const auto found = slots_.find(user);
    if (found == slots_.end()) return;
    for (UserId peer : found->second) {
        if (peer == 0) continue;
        auto other = slots_.find(peer);
        if (other == slots_.end()) continue;
        bool anyLeft = false;
        for (UserId& slot : other->second) {
            if (slot == user) slot = 0;
            anyLeft = anyLeft || slot != 0;
        }
        // A peer whose last slot just emptied loses his entry, so freeSlot treats him as having
        // every slot free again.
        if (!anyLeft) slots_.erase(other);
    }
    slots_.erase(found);
}

std::optional<int> SlotTable::slotOf(UserId owner, UserId peer) const {
    const auto found = slots_.find(owner);
    if (found == slots_.end()) return std::nullopt;
    for (int s = 0; s < kSlotsPerUser; ++s) {
        if (found->second[static_cast<size_t>(s)] == peer) return s;
    }
    return std::nullopt;
}

}  // namespace jov::server
