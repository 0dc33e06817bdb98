// The 10-byte coded frame: the 11 parameters of one frame, packed most significant bit first,
// plus the parity of the first pitch delay and the conversion of decoded values to samples.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace jov::codec {

constexpr size_t kCodedFrameBytes = 10;
constexpr int kParameterCount = 11;

// In frame order: LSP stage 1 (mode in bit 7), LSP stage 2, P1, P0, C1, S1, gains 1, P2, C2, S2,
// gains 2. Each value fits the width that kParameterBits gives for it.
using FrameParameters = std::array<uint16_t, kParameterCount>;

enum Parameter : int {
    kLspFirst = 0,
    kLspSecond = 1,
    kDelay1 = 2,
    kParity = 3,
    kPositions1 = 4,
    kSigns1 = 5,
    kGains1 = 6,
    kDelay2 = 7,
    kPositions2 = 8,
    kSigns2 = 9,
    kGains2 = 10,
};

extern const std::array<int, kParameterCount> kParameterBits;

void packFrame(const FrameParameters& parameters, std::span<uint8_t, kCodedFrameBytes> frame);
FrameParameters unpackFrame(std::span<const uint8_t, kCodedFrameBytes> frame);

// The parity bit the encoder sends for delay index P1: 1 + the sum of its bits 7..2, mod 2.
int delayParity(int delayIndex);
// 0 when the received parity bit matches P1, 1 when it does not.
int parityCheck(int delayIndex, int parityBit);

// One decoded value to a 16-bit sample: round half away from zero, clamp, truncate. Inline and
// without branches: it runs for every output sample, and a frame's worth vectorizes.
inline int16_t toPcmSample(double value) {
    double rounded = value + (value >= 0 ? 0.5 : -0.5);
    rounded = rounded > 32767.0 ? 32767.0 : rounded;
    rounded = rounded < -32768.0 ? -32768.0 : rounded;
    // A non-number cannot come out of a sound decoder; map it to silence rather than to an
    // undefined conversion.
    rounded = value == value ? rounded : 0.0;
    return static_cast<int16_t>(rounded);
}

}  // namespace jov::codec
