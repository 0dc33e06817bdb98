// The microphone loop: a thin shell around the detector, the encoder and the datagram.
#include "speech/capture.h"

#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/audio/sample_gain.h"
#include "platform/log/log.h"
#include "speech/datagram.h"
#include "speech/speech_endpoint.h"

namespace jov::speech {

CaptureSources realCaptureSources() {
    // The clock counts from the moment the engine is loaded, that is from the start of a
    // program that links it.
    const auto epoch = std::chrono::steady_clock::now();
    auto random = std::make_shared<std::minstd_rand>(std::random_device{}());
    return {
        [epoch] {
            return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - epoch)
                                             .count());
        },
        [random] {
            return static_cast<uint16_t>(std::uniform_int_distribution<int>(0, 32767)(*random));
        },
    };
}

SpeechCapture::SpeechCapture(CodecSlotTable& codecs, InputOpener opener, SendToAll send,
                             CaptureSources sources)
    : encoder_(codecs),
      opener_(std::move(opener)),
      send_(std::move(send)),
      sources_(std::move(sources)) {}

SpeechCapture::~SpeechCapture() {
    close();
}

bool SpeechCapture::open(unsigned device, uint32_t sourceId, JovWindow* window) {
    std::lock_guard lock(deviceMutex_);
    if (!closed_) return false;
    window_ = window;
    muted_ = false;
    detecting_ = true;
    detector_.reset();
    sourceId_ = sourceId;
    sequence_ = sources_.startSequence();
    closed_ = false;
    std::string error;
    try {
        device_ = opener_(
            device, [this](std::span<const int16_t> s) { onBufferFilled(s); }, error);
    } catch (...) {  // no thread or no memory: closed as before, for the next open
        closed_ = true;
        throw;
    }
    if (!device_) {
        logging::writef(logging::Level::error, "wvspeech: cannot open the microphone: %s",
                        error.c_str());
        closed_ = true;
        return false;
    }
    return true;
}

void SpeechCapture::close() {
    std::lock_guard lock(deviceMutex_);
    closed_ = true;
    device_.reset();  // returns once the input thread is out of onBufferFilled
}

void SpeechCapture::onBufferFilled(std::span<const int16_t> heard) {
    if (closed_) return;
    // At the user's volume: what the detector, the encoder and the level see.
    std::vector<int16_t> scaled;
    std::span<const int16_t> samples = heard;
    if (const unsigned volume = volume_; volume != audio::kUnityGainPercent) {
        scaled.assign(heard.begin(), heard.end());
        audio::applyGain(scaled, volume);
        samples = scaled;
    }
    if (muted_ || (detecting_ && !detector_.hasVoice(samples))) {
        postLevel(0);
        return;
    }
    if (auto coded = encoder_.encodeBlock(samples)) {
        const SpeechDatagram datagram =
            buildSpeechDatagram({sequence_, sources_.clockMs(), sourceId_}, *coded);
        ++sequence_;  // only datagrams actually built use numbers
        send_(datagram);
    }
    uint64_t sum = 0;
    for (const int16_t s : samples) sum += static_cast<uint64_t>(std::abs(int32_t{s}));
    postLevel(samples.empty() ? 0 : static_cast<uintptr_t>(sum / samples.size()));
}

void SpeechCapture::postLevel(uintptr_t level) const {
    jovWindowPost(window_.load(), kLevelMessage, level, 0);
}

}  // namespace jov::speech
