// The capture side: each 40 ms block from the selected input is muted or judged for silence by
// the engine's own voice detector and, when it is to be sent, handed on with its capture time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"
#include "speech/capture.h"
#include "speech/voice_detector.h"

namespace jov::wvaudio {

struct CapturedBlock {
    std::vector<int16_t> samples;
    uint32_t timeMs = 0;  // the process clock when the block was captured
};

struct CaptureFlags {
    const std::atomic<bool>& muted;    // nothing is handed on
    const std::atomic<bool>& silence;  // blocks without voice are not handed on
};

class AudioCapture {
  public:
    using Hand = std::function<void(CapturedBlock)>;

    AudioCapture(speech::InputOpener opener, std::function<uint32_t()> clockMs, CaptureFlags flags,
                 Hand hand);
    ~AudioCapture();

    // Resets the detector (except its previous sample) and opens the input; false with a
    // reason in `error` when it cannot be opened.
    bool open(unsigned device, std::string& error);
    void close();  // returns once no block is being handled any more

    // The steps for one filled buffer (the input's thread; public for tests).
    void onBufferFilled(std::span<const int16_t> samples);

  private:
    const speech::InputOpener opener_;
    const std::function<uint32_t()> clockMs_;
    const CaptureFlags flags_;
    const Hand hand_;
    std::mutex deviceMutex_;
    std::unique_ptr<audio::AudioInput> device_;
    std::atomic<bool> stopped_{true};
    speech::VoiceDetector detector_;  // the input's thread alone while open
};

}  // namespace jov::wvaudio
