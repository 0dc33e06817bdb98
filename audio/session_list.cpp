// Adding, removing and sending to the sessions.
#include "audio/session_list.h"

#include <arpa/inet.h>

namespace jov::wvaudio {

bool SessionList::add(const SessionAddress& address, speech::CodecSlotTable& codecs,
                      SessionContext context, OutputMixer& mixer) {
    std::lock_guard lock(mutex_);
    for (const auto& s : sessions_) {
        const sockaddr_in at = s->destination();
        // A duplicate has the same key, or the same IPv4 address and port; the address is compared
        // in network order, the port after conversion to host order.
        if (s->key() == address.key || (at.sin_addr.s_addr == address.addressNetworkOrder &&
                                        ntohs(at.sin_port) == address.portHostOrder)) {
            return false;
        }
    }
    // The session is built before the list changes, so a throwing constructor leaves the list as
    // it was.
    auto session = std::make_unique<AudioSession>(address, codecs, context);
    sessions_.reserve(sessions_.size() + 1);  // nothing below can fail once it runs
    session->start(mixer);
    // Capacity was reserved, so this push_back cannot reallocate, and the started session lands in
    // the list.
    sessions_.push_back(std::move(session));
    return true;
}

bool SessionList::remove(uint32_t key) {
    std::lock_guard lock(mutex_);
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
        if ((*it)->key() == key) {
            // The session is destroyed while the mutex is held, so sendToAll never reaches a
            // session being torn down.
            sessions_.erase(it);  // stops its threads
            return true;
        }
    }
    return false;
}

void SessionList::removeAll() {
    std::lock_guard lock(mutex_);
    sessions_.clear();
}

void SessionList::sendToAll(std::span<const uint8_t> datagram) const {
    std::lock_guard lock(mutex_);
    for (const auto& s : sessions_) s->send(datagram);
}

size_t SessionList::size() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

}  // namespace jov::wvaudio
