// The sessions of the running meeting under one lock: added and removed by the host, walked by
// the sender thread for every datagram. Destroying a session waits for its threads under the
// lock; those threads never take it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "audio/audio_session.h"

namespace jov::wvaudio {

class SessionList {
  public:
    ~SessionList() { removeAll(); }

    // False when a session has this key, or this address together with this port.
    bool add(const SessionAddress& address, speech::CodecSlotTable& codecs, SessionContext context,
             OutputMixer& mixer);
    bool remove(uint32_t key);  // the first session with the key
    void removeAll();
    void sendToAll(std::span<const uint8_t> datagram) const;

    size_t size() const;
    // Runs `visit` on the session with the key under the lock (tests look inside).
    template <typename Visit>
    bool with(uint32_t key, Visit&& visit) const {
        std::lock_guard lock(mutex_);
        for (const auto& s : sessions_) {
            if (s->key() == key) {
                visit(*s);
                return true;
            }
        }
        return false;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<AudioSession>> sessions_;
};

}  // namespace jov::wvaudio
