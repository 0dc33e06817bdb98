// Endpoint slots under the table lock.
#include "endpoint_table.h"

namespace jov::video {

// The caller must hold lock_; returns the first matching slot in index order.
VideoEndpoint* EndpointTable::findLocked(uint32_t key) const {
    for (const auto& slot : slots_) {
        if (slot && slot->key() == key) return slot.get();
    }
    return nullptr;
}

bool EndpointTable::add(const EndpointSettings& settings) {
    std::lock_guard lock(lock_);
    // A duplicate key is refused before any free slot is searched; the first empty slot in index
    // order is taken, so a freed slot is reused by the next add.
    if (findLocked(settings.key)) return false;
    for (auto& slot : slots_) {
        if (!slot) {
            slot = std::make_unique<VideoEndpoint>(settings, rate_);
            return true;
        }
    }
    return false;
}

// Only the first slot with the key is released; the lock is held while the reset waits.
bool EndpointTable::release(uint32_t key) {
    std::lock_guard lock(lock_);
    for (auto& slot : slots_) {
        if (slot && slot->key() == key) {
            slot.reset();  // waits for the receive thread
            return true;
        }
    }
    return false;
}

void EndpointTable::releaseAll() {
    std::lock_guard lock(lock_);
    for (auto& slot : slots_) slot.reset();
}

// Updates every slot with the key, not just the first, although add keeps keys unique.
void EndpointTable::setView(uint32_t key, const ViewPlacement& placement) {
    std::lock_guard lock(lock_);
    for (auto& slot : slots_) {
        if (slot && slot->key() == key) slot->setView(placement);
    }
}

bool EndpointTable::setPaused(uint32_t key, bool paused) {
    std::lock_guard lock(lock_);
    VideoEndpoint* endpoint = findLocked(key);
    if (!endpoint) return false;
    endpoint->setPaused(paused);
    return true;
}

// The lock is held for the whole loop, so no release can destroy an endpoint while a datagram is
// being sent to it.
void EndpointTable::fanOut(std::span<const uint8_t> datagram) {
    std::lock_guard lock(lock_);
    for (const auto& slot : slots_) {
        if (slot) slot->send(datagram);
    }
}

size_t EndpointTable::size() const {
    std::lock_guard lock(lock_);
    size_t count = 0;
    for (const auto& slot : slots_) count += slot ? 1 : 0;
    return count;
}

// Returns an index from 0 to kEndpointSlots - 1, or -1.
int EndpointTable::slotOf(uint32_t key) const {
    std::lock_guard lock(lock_);
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i] && slots_[i]->key() == key) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace jov::video
