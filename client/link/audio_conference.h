// The RTP audio conference engine (wvaudio) as a host would carry a meeting's voice with it,
// and its null form. The client calls nothing of it yet, so the interface holds only the
// meeting's life and its sessions (WvAudio_MettingStart/Stop, WvAudio_AddSession/
// RemoveSession); device choice stays at the engine's defaults until a caller needs it.
#pragma once

#include <cstdint>

namespace jov::client::link {

class AudioConference {
  public:
    virtual ~AudioConference() = default;

    // Starts capture and sending with the own source ID; false when already started or a
    // device or thread fails (the engine keeps the reason as its last error).
    [[nodiscard]] virtual bool startMeeting(uint32_t sourceId, unsigned socket) = 0;
    // Ends every session and stops; false when not started.
    virtual bool stopMeeting() = 0;
    // A member as a session: his key (source ID), IPv4 address in network byte order, port in
    // host byte order and the lent socket. False before the start, or for a key or an address
    // and port already present.
    [[nodiscard]] virtual bool addSession(uint32_t key, uint32_t address, unsigned port,
                                          unsigned socket) = 0;
    // False when no session has the key.
    virtual bool removeSession(uint32_t key) = 0;
};

class NullAudioConference final : public AudioConference {
  public:
    bool startMeeting(uint32_t, unsigned) override { return false; }
    bool stopMeeting() override { return false; }
    bool addSession(uint32_t, uint32_t, unsigned, unsigned) override { return false; }
    bool removeSession(uint32_t) override { return false; }
};

}  // namespace jov::client::link
