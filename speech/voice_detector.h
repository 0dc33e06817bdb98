// The energy-based silence detector: a smoothed envelope of the difference signal against a
// slowly rising noise floor, with 0.5 s of hangover. Pure state, one call per buffer.
#pragma once

#include <cstdint>
#include <span>

namespace jov::speech {

class VoiceDetector {
  public:
    static constexpr size_t kChunkSamples = 40;  // 5 ms

    VoiceDetector();  // the previous sample starts at 1700, once per process

    // Back to the start values, except the previous sample, which carries on.
    void reset();

    // Whether the samples carry voice: at least one of their 40-sample chunks does.
    bool hasVoice(std::span<const int16_t> samples);

    uint32_t envelope() const { return envelope_; }
    float noiseFloor() const { return floor_; }
    int hangover() const { return hangover_; }

  private:
    bool examineChunk(std::span<const int16_t> chunk);

    uint32_t envelope_ = 10000;
    bool rising_ = true;
    int hangover_ = 4000;
    float margin_ = 10.0f;
    float floor_ = -74.0f;
    int floorTimer_ = 12000;
    int16_t previous_ = 1700;
};

}  // namespace jov::speech
