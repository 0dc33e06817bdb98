// Adding, removing, pausing and muting members; the sending walk.
#include "speech/endpoint_table.h"

#include <new>
#include <system_error>

namespace jov::speech {

SpeechEndpointTable::SpeechEndpointTable(CodecSlotTable& codecs, SpeechPlayback& playback)
    : codecs_(codecs), playback_(playback) {}

SpeechEndpointTable::~SpeechEndpointTable() {
    removeAll();
}

bool SpeechEndpointTable::add(uint32_t key, uint32_t addressNetworkOrder, uint16_t portHostOrder,
                              int socket, JovWindow* window) {
    std::lock_guard lock(mutex_);
    // One pass both refuses a key found in any slot and remembers the lowest empty slot; with
    // slots 0 and 2 taken and a new key, freeSlot ends as 1.
    int freeSlot = -1;
    for (int s = 0; s < kSlotCount; ++s) {
        const auto& endpoint = slots_[static_cast<size_t>(s)];
        if (endpoint && endpoint->key() == key) return false;
        if (!endpoint && freeSlot < 0) freeSlot = s;
    }
    // All 12 slots are taken.
    if (freeSlot < 0) return false;
    try {
        auto endpoint = std::make_unique<SpeechEndpoint>(
            EndpointAddress{key, addressNetworkOrder, portHostOrder, socket, window, freeSlot},
            playback_);
        // Socket, decoder and thread are set up before the endpoint is stored; if bad_alloc or
        // system_error is thrown, the local unique_ptr destroys the partly built endpoint and the
        // slot stays empty. Other exceptions go to the caller.
        SpeechEndpoint::configureSocket(socket);
        endpoint->acquireDecoder(codecs_);
        endpoint->startReceiving();
        slots_[static_cast<size_t>(freeSlot)] = std::move(endpoint);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::system_error&) {  // no thread could be started
        return false;
    }
    return true;
}

bool SpeechEndpointTable::remove(uint32_t key) {
    std::lock_guard lock(mutex_);
    // add refuses duplicate keys, so at most one slot holds the key.
    for (auto& endpoint : slots_) {
        if (endpoint && endpoint->key() == key) {
            // The reset happens under the table lock, so sendToAll, which takes the same lock,
            // cannot reach the endpoint while it is being destroyed.
            endpoint.reset();  // waits for its receive thread: at most one 42 ms wait
            return true;
        }
    }
    return false;
}

void SpeechEndpointTable::removeAll() {
    std::lock_guard lock(mutex_);
    for (auto& endpoint : slots_) endpoint.reset();
}

void SpeechEndpointTable::pause(uint32_t key, bool on) {
    std::lock_guard lock(mutex_);
    for (auto& endpoint : slots_) {
        // A key that is not in the table is ignored.
        if (endpoint && endpoint->key() == key) endpoint->setPause(on);
    }
}

void SpeechEndpointTable::mute(uint32_t key, bool on) {
    std::lock_guard lock(mutex_);
    for (auto& endpoint : slots_) {
        // As in pause, an unknown key changes nothing.
        if (endpoint && endpoint->key() == key) endpoint->setMute(on, codecs_);
    }
}

void SpeechEndpointTable::sendToAll(std::span<const uint8_t> datagram) {
    std::lock_guard lock(mutex_);
    for (const auto& endpoint : slots_) {
        // The whole walk holds the table lock, so add and remove wait until this datagram has gone
        // to every unpaused endpoint.
        if (endpoint && !endpoint->paused()) endpoint->send(datagram);
    }
}

std::optional<int> SpeechEndpointTable::slotOf(uint32_t key) const {
    std::lock_guard lock(mutex_);
    for (const auto& endpoint : slots_) {
        // The slot recorded when add placed the endpoint.
        if (endpoint && endpoint->key() == key) return endpoint->slot();
    }
    return std::nullopt;
}

int SpeechEndpointTable::decoderSlotOf(uint32_t key) const {
    std::lock_guard lock(mutex_);
    for (const auto& endpoint : slots_) {
        if (endpoint && endpoint->key() == key) return endpoint->decoderSlot();
    }
    return -1;
}

int SpeechEndpointTable::size() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    // Counts the occupied slots, from 0 to 12.
    for (const auto& endpoint : slots_) n += endpoint ? 1 : 0;
    return n;
}

}  // namespace jov::speech
