// The microphone side: each 40 ms buffer from the audio input goes through the voice detector,
// is encoded into four frames, gets its header and goes to every member that is not paused.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>

#include "jov_window.h"
#include "platform/audio/audio_device.h"
#include "speech/codec_loader.h"
#include "speech/voice_detector.h"

namespace jov::speech {

using InputOpener = std::function<std::unique_ptr<audio::AudioInput>(
    unsigned device, audio::InputCallback callback, std::string& error)>;
using SendToAll = std::function<void(std::span<const uint8_t> datagram)>;

// What the capture reads from the world: the process clock and the random starting number.
struct CaptureSources {
    std::function<uint32_t()> clockMs;
    std::function<uint16_t()> startSequence;
};
CaptureSources realCaptureSources();

class SpeechCapture {
  public:
    // Acquires the encoder at once: it lives as long as the capture, across opens.
    SpeechCapture(CodecSlotTable& codecs, InputOpener opener, SendToAll send,
                  CaptureSources sources = realCaptureSources());
    ~SpeechCapture();

    bool open(unsigned device, uint32_t sourceId, JovWindow* window);
    void close();
    void setMute(bool on) { muted_ = on; }
    // The microphone's volume in percent of its own level (kept across opens).
    void setVolume(unsigned percent) { volume_ = percent; }
    bool isOpen() const { return !closed_; }
    int encoderSlot() const { return encoder_.slot(); }

    // The steps for one filled buffer (the audio input's thread; public for tests).
    void onBufferFilled(std::span<const int16_t> samples);

  private:
    void postLevel(uintptr_t level) const;

    CodecBinding encoder_;
    const InputOpener opener_;
    const SendToAll send_;
    const CaptureSources sources_;
    std::mutex deviceMutex_;
    std::unique_ptr<audio::AudioInput> device_;
    std::atomic<bool> closed_{true};
    std::atomic<bool> muted_{false};
    std::atomic<unsigned> volume_{100};
    bool detecting_ = false;
    VoiceDetector detector_;
    uint32_t sourceId_ = 0;
    uint16_t sequence_ = 0;
    std::atomic<JovWindow*> window_{nullptr};
};

}  // namespace jov::speech
