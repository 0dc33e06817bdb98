// Sizes and small vector types that every stage of the speech codec shares.
#pragma once

#include <array>

namespace jov::codec {

constexpr int kFrameSize = 80;     // samples per coded frame (10 ms at 8 kHz)
constexpr int kSubframeSize = 40;  // two subframes per frame
constexpr int kLpOrder = 10;
constexpr int kPitchMin = 20;  // delay limits of the encoder's pitch search
constexpr int kPitchMax = 143;
// Past excitation kept for the pitch predictor: the longest delay plus the reach of the
// interpolation filter (the decoder can be sent delays up to 144 and a third).
constexpr int kExcitationHistory = kPitchMax + 11;

// A(z) = 1 + sum a[i] z^-i; a[0] is always 1.
using LpCoefficients = std::array<double, kLpOrder + 1>;
// Line spectral pairs in the cosine domain (decreasing) or as frequencies in radians (increasing).
using LspVector = std::array<double, kLpOrder>;
using LsfVector = std::array<double, kLpOrder>;

}  // namespace jov::codec
