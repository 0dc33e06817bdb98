// The speech engine as the client calls it (the exports of wvspeech, named after what they do),
// and its null form: no devices, every member refused, for tests and when the library is absent.
#pragma once

#include <cstdint>

#include "jov_window.h"

namespace jov::client::link {

class SpeechEngine {
  public:
    virtual ~SpeechEngine() = default;

    // OpenSpk: false when the speaker is already open or its device fails.
    [[nodiscard]] virtual bool openSpeaker(unsigned device) = 0;
    virtual void closeSpeaker() = 0;           // CloseSpk
    virtual void muteSpeaker(bool muted) = 0;  // MuteSpk
    // OpenMic with the user's own ID (written into every datagram) and a window for the level
    // notices (may be null): false when already open or the device fails.
    [[nodiscard]] virtual bool openMicrophone(unsigned device, uint32_t sourceId,
                                              JovWindow* levels) = 0;
    virtual void closeMicrophone() = 0;           // CloseMic
    virtual void muteMicrophone(bool muted) = 0;  // MuteMic
    // AddEndPoint: the member's key (user ID), IPv4 address in network byte order, port in host
    // byte order, the lent socket's descriptor and a window for his level notices. False for a
    // key already present or a full table.
    [[nodiscard]] virtual bool addEndpoint(uint32_t key, uint32_t address, unsigned port,
                                           unsigned socket, JovWindow* levels) = 0;
    // RemoveEnPoint: false when no member has the key.
    virtual bool removeEndpoint(uint32_t key) = 0;
    virtual void removeAllEndpoints() = 0;              // MoveAllEndPoint
    virtual void pause(uint32_t key, bool paused) = 0;  // Pause: nothing sent to the member
    virtual void mute(uint32_t key, bool muted) = 0;    // Mute: the member is not played
    // SetSpkVolume, SetMicVolume: percent of the level as it is (100 leaves it).
    virtual void setSpeakerVolume(unsigned percent) = 0;
    virtual void setMicrophoneVolume(unsigned percent) = 0;
};

class NullSpeechEngine final : public SpeechEngine {
  public:
    bool openSpeaker(unsigned) override { return false; }
    void closeSpeaker() override {}
    void muteSpeaker(bool) override {}
    bool openMicrophone(unsigned, uint32_t, JovWindow*) override { return false; }
    void closeMicrophone() override {}
    void muteMicrophone(bool) override {}
    bool addEndpoint(uint32_t, uint32_t, unsigned, unsigned, JovWindow*) override { return false; }
    bool removeEndpoint(uint32_t) override { return false; }
    void removeAllEndpoints() override {}
    void pause(uint32_t, bool) override {}
    void mute(uint32_t, bool) override {}
    void setSpeakerVolume(unsigned) override {}
    void setMicrophoneVolume(unsigned) override {}
};

}  // namespace jov::client::link
