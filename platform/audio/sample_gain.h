// A volume as the user sets it: samples scaled by a percentage of their level (100 leaves them
// as they are), clipped to the 16-bit range rather than wrapped.
#pragma once

#include <cstdint>
#include <span>

namespace jov::audio {

inline constexpr unsigned kUnityGainPercent = 100;
inline constexpr unsigned kMaxGainPercent = 400;

// Scales in place; a percentage above kMaxGainPercent counts as that.
void applyGain(std::span<int16_t> samples, unsigned percent);

}  // namespace jov::audio
