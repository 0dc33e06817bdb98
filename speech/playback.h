// The speaker side: three 40 ms output buffers cycle through the audio output; each finished
// buffer is refilled with the oldest block of every member's queue, added with saturation.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/audio/audio_device.h"
#include "speech/mixing.h"
#include "speech/playback_queue.h"

namespace jov::speech {

using OutputOpener = std::function<std::unique_ptr<audio::AudioOutput>(
    unsigned device, audio::OutputCallback callback, std::string& error)>;

class SpeechPlayback {
  public:
    static constexpr int kQueueCount = 12;

    explicit SpeechPlayback(OutputOpener opener);
    ~SpeechPlayback();

    bool open(unsigned device);  // false when already open or the device fails
    void close();                // stops the device and empties every queue
    void setMute(bool on) { muted_ = on; }
    // The speaker's volume in percent of the members' own level (kept across opens).
    void setVolume(unsigned percent) { volume_ = percent; }
    bool isOpen() const { return !closed_; }

    // A decoded block for the queue of an endpoint's slot; refused (false) when the slot is
    // outside 0-11 or the playback is closed.
    bool append(int slot, AudioBlock block);

    // Refills one finished output buffer (the audio output's thread; public for tests).
    void fillBuffer(std::span<int16_t> buffer);

    const PlaybackQueue& queue(int slot) const { return queues_.at(static_cast<size_t>(slot)); }

  private:
    const OutputOpener opener_;
    const Saturation saturation_;
    std::mutex deviceMutex_;  // open and close come from the host's thread; this keeps them whole
    std::unique_ptr<audio::AudioOutput> device_;
    std::atomic<bool> closed_{true};
    std::atomic<bool> muted_{false};
    std::atomic<unsigned> volume_{100};
    std::array<PlaybackQueue, kQueueCount> queues_;
};

}  // namespace jov::speech
