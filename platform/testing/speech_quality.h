// Objective speech quality for tests and tools: segmental SNR between a reference and a coded
// or transported copy, at the alignment (delay) that suits the copy best.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace jov::testing {

struct SnrResult {
    double segmentalDb = 0;  // mean over the segments where the reference is not silent
    int lag = 0;             // the copy is delayed by `lag` samples against the reference
    size_t segments = 0;     // segments that counted
};

// Segmental SNR with the copy delayed by `lag` samples: 10 ms segments (80 samples at 8 kHz),
// each clamped to [-10, 35] dB; segments whose reference energy is below -50 dB of full scale
// are skipped, as are those not fully covered by both signals.
SnrResult segmentalSnr(std::span<const int16_t> reference, std::span<const int16_t> copy, int lag,
                       size_t segmentSamples = 80);

// The best segmental SNR over delays 0..maxLag (and down to -maxLag when `allowNegative`).
SnrResult segmentalSnrBestAlignment(std::span<const int16_t> reference,
                                    std::span<const int16_t> copy, int maxLag = 400,
                                    bool allowNegative = false, size_t segmentSamples = 80);

// Plain SNR of the whole signal at a given lag (for outputs that should match nearly exactly).
double overallSnr(std::span<const int16_t> reference, std::span<const int16_t> copy, int lag = 0);

}  // namespace jov::testing
