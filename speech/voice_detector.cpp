// The detector's integer envelope and single-precision floor, step by step.
#include "speech/voice_detector.h"

#include <algorithm>
#include <cmath>

namespace jov::speech {

VoiceDetector::VoiceDetector() {
    reset();
}

void VoiceDetector::reset() {
    envelope_ = 10000;
    rising_ = true;
    hangover_ = 4000;
    margin_ = 10.0f;
    floor_ = -74.0f;
    floorTimer_ = 12000;
}

bool VoiceDetector::hasVoice(std::span<const int16_t> samples) {
    bool voice = false;
    for (size_t at = 0; at < samples.size(); at += kChunkSamples) {
        const size_t n = std::min(kChunkSamples, samples.size() - at);
        // Every chunk is examined, also after a voiced one: the state must follow the signal.
        if (examineChunk(samples.subspan(at, n))) voice = true;
    }
    return voice;
}

bool VoiceDetector::examineChunk(std::span<const int16_t> chunk) {
    const int n = static_cast<int>(chunk.size());
    uint32_t highest = envelope_;
    uint32_t lowest = envelope_;
    for (const int16_t x : chunk) {
        const auto d =
            static_cast<int16_t>(static_cast<uint16_t>(x) - static_cast<uint16_t>(previous_));
        previous_ = x;
        const int32_t p = static_cast<int32_t>(d) * d;
        // Fast attack (1/32, 1/64), slow decay (1/256, 1/512); the difference is a signed
        // 32-bit number added to the unsigned envelope with wrap-around.
        const int32_t delta =
            rising_ ? static_cast<int32_t>(static_cast<uint32_t>(p >> 5) - (envelope_ >> 6))
                    : static_cast<int32_t>(static_cast<uint32_t>(p >> 8) - (envelope_ >> 9));
        rising_ = delta > 0;
        envelope_ += static_cast<uint32_t>(delta);
        if (envelope_ > highest) {
            highest = envelope_;
        } else if (envelope_ < lowest) {
            lowest = envelope_;
        }
    }
    const float levelLow =
        static_cast<float>(10.0 * std::log10(static_cast<double>(lowest)) - 93.32);
    const float levelHigh =
        static_cast<float>(10.0 * std::log10(static_cast<double>(highest)) - 93.32);

    if (levelLow <= floor_) {
        floor_ = levelLow;
        floorTimer_ = 12000;
    } else if (floorTimer_ >= n) {
        floorTimer_ -= n;
    } else {
        floor_ += 1.0f;
        floorTimer_ += 12000 - n;
    }

    if (levelHigh > floor_ + margin_) {
        hangover_ = 4000;
        return true;
    }
    if (hangover_ >= n) {
        hangover_ -= n;
        return true;
    }
    hangover_ = 0;
    return false;
}

}  // namespace jov::speech
