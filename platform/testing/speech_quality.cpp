// Segmental SNR as speech coding work reports it.
#include "platform/testing/speech_quality.h"

#include <algorithm>
#include <cmath>

namespace jov::testing {
namespace {

// Each segment's dB is clamped into this range; the upper bound also serves as the value of a
// noise-free segment.
constexpr double kMinSegmentDb = -10;
constexpr double kMaxSegmentDb = 35;
// -50 dBFS over a segment: mean square of a full-scale sine is 32767^2 / 2.
constexpr double kSilentMeanSquare = 32767.0 * 32767.0 / 2 * 1e-5;

}  // namespace

// Walks the reference in whole segments from sample 0 and compares each with the copy shifted by
// lag; with 160 reference samples, 80-sample segments, lag 9 and 169 copy samples, segments at 0
// and 80 map to 9 and 89, and 89+80=169 still fits, so both count.
SnrResult segmentalSnr(std::span<const int16_t> reference, std::span<const int16_t> copy, int lag,
                       size_t segmentSamples) {
    SnrResult result{0, lag, 0};
    double sum = 0;
    for (size_t start = 0; start + segmentSamples <= reference.size(); start += segmentSamples) {
        const long copyStart = static_cast<long>(start) + lag;
        // A segment whose shifted counterpart starts before the copy or runs past its end is
        // skipped and not counted.
        if (copyStart < 0 || static_cast<size_t>(copyStart) + segmentSamples > copy.size()) {
            continue;
        }
        double signal = 0, noise = 0;
        for (size_t i = 0; i < segmentSamples; ++i) {
            const double x = reference[start + i];
            const double e = x - copy[static_cast<size_t>(copyStart) + i];
            signal += x * x;
            noise += e * e;
        }
        // A segment whose reference mean square is below the -50 dBFS threshold is skipped, so
        // silence neither lowers nor raises the mean.
        if (signal / static_cast<double>(segmentSamples) < kSilentMeanSquare) continue;
        double db = noise == 0 ? kMaxSegmentDb : 10 * std::log10(signal / noise);
        sum += std::clamp(db, kMinSegmentDb, kMaxSegmentDb);
        ++result.segments;
    }
    // With no counted segment the result is 0 dB rather than a division by zero.
    result.segmentalDb = result.segments ? sum / static_cast<double>(result.segments) : 0;
    return result;
}

SnrResult segmentalSnrBestAlignment(std::span<const int16_t> reference,
                                    std::span<const int16_t> copy, int maxLag, bool allowNegative,
                                    size_t segmentSamples) {
    // The start value is below any clamped segment mean, so the first lag with a counted segment
    // wins; the strict comparison keeps the earliest lag on a tie.
    SnrResult best{-1e9, 0, 0};
    for (int lag = allowNegative ? -maxLag : 0; lag <= maxLag; ++lag) {
        SnrResult r = segmentalSnr(reference, copy, lag, segmentSamples);
        if (r.segments > 0 && r.segmentalDb > best.segmentalDb) best = r;
    }
    // No lag had a counted segment, so a zero result with lag 0 is returned.
    if (best.segments == 0) best = {0, 0, 0};
    return best;
}

double overallSnr(std::span<const int16_t> reference, std::span<const int16_t> copy, int lag) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        const long j = static_cast<long>(i) + lag;
        if (j < 0 || static_cast<size_t>(j) >= copy.size()) continue;
        const double x = reference[i];
        const double e = x - copy[static_cast<size_t>(j)];
        signal += x * x;
        noise += e * e;
    }
    // A noise-free match returns 350 dB, far above the per-segment ceiling; a silent reference
    // with noise then gives -10 dB.
    if (noise == 0) return kMaxSegmentDb * 10;
    if (signal == 0) return kMinSegmentDb;
    return 10 * std::log10(signal / noise);
}

}  // namespace jov::testing
