// Post-filter of the decoder.
#include "codec/post_filter.h"

#include <cmath>

#include "codec/codec_tables.h"
#include "codec/filters.h"

namespace jov::codec {
namespace {

// The tilt factor's impulse response is truncated to this many samples.
constexpr int kImpulseLength = tables::kLH;

// 0.9^(n+1) and 1 + 0.9 + ... + 0.9^n for the gain control's recursion.
struct AgcTables {
    std::array<double, kSubframeSize> decay{}, sum{};
    // The constexpr constructor builds both tables at compile time: n = 0 gives decay 0.9 and sum
    // 1, n = 1 gives 0.81 and 1.9.
    constexpr AgcTables() {
        double power = 1, total = 0;
        for (int n = 0; n < kSubframeSize; ++n) {
            total += power;
            power *= tables::kAgcFac;
            decay[n] = power;
            sum[n] = total;
        }
    }
};
constexpr AgcTables kAgc;
constexpr const auto& kAgcDecay = kAgc.decay;
constexpr const auto& kAgcSum = kAgc.sum;

// Long-term emphasis with integer delays around the decoded one.
void harmonicFilter(const double* residual, int integerDelay, double* out, const Kernels& k) {
    // Seven delays, integerDelay - 3 to + 3, shifted down only at the upper end. The residual
    // therefore needs at most kPitchMax past samples, which residual_ provides.
    int tMin = integerDelay - 3;
    int tMax = tMin + 6;
    if (tMax > kPitchMax) {
        tMax = kPitchMax;
        tMin = kPitchMax - 6;
    }
    std::array<double, 7> correlations;
    k.correlations(residual, residual - tMin, kSubframeSize, tMax - tMin + 1, correlations.data());
    int bestDelay = tMin;
    double bestCorrelation = -1e38;
    for (int t = tMin; t <= tMax; ++t) {
        if (correlations[t - tMin] > bestCorrelation) {
            bestCorrelation = correlations[t - tMin];
            bestDelay = t;
        }
    }
    const double* delayed = residual - bestDelay;
    // The 0.5 offsets keep both energies positive for the gating test and the gain division.
    const double delayedEnergy = 0.5 + k.dotProduct(delayed, delayed, kSubframeSize);
    const double currentEnergy = 0.5 + k.dotProduct(residual, residual, kSubframeSize);
    // A negative correlation counts as zero, which always fails the gate below and passes the
    // residual through unchanged.
    const double correlation = bestCorrelation < 0 ? 0 : bestCorrelation;

    // The emphasis is skipped when the squared normalized correlation is below 0.5.
    if (correlation * correlation < 0.5 * delayedEnergy * currentEnergy) {
        for (int n = 0; n < kSubframeSize; ++n) out[n] = residual[n];
        return;
    }
    double currentWeight, delayedWeight;
    // When correlation equals delayedEnergy, the general formula gives g = kGammap / (1 +
    // kGammap), the same as this cap, so the two branches meet without a jump.
    if (correlation > delayedEnergy) {
        currentWeight = 1 / (1 + tables::kGammap);
        delayedWeight = tables::kGammap / (1 + tables::kGammap);
    } else {
        const double g =
            tables::kGammap * correlation / (delayedEnergy + tables::kGammap * correlation);
        currentWeight = 1 - g;
        delayedWeight = g;
    }
    for (int n = 0; n < kSubframeSize; ++n)
        out[n] = currentWeight * residual[n] + delayedWeight * delayed[n];
}

// The tilt factor from the impulse response of A(z/0.55) / A(z/0.7).
double tiltFactor(const LpCoefficients& numerator, const LpCoefficients& denominator) {
    std::array<double, kLpOrder + kImpulseLength> buffer;
    double* h = buffer.data() + kLpOrder;
    // The ten zeros in front act as zero memory for the in-place synthesis, so it yields the plain
    // impulse response of numerator / denominator.
    for (int n = -kLpOrder; n < 0; ++n) h[n] = 0;
    for (int n = 0; n <= kLpOrder; ++n) h[n] = numerator[n];
    for (int n = kLpOrder + 1; n < kImpulseLength; ++n) h[n] = 0;
    filterSynthesis(denominator, h, h, kImpulseLength);
    double r0 = 0, r1 = 0;
    for (int n = 0; n < kImpulseLength; ++n) r0 += h[n] * h[n];
    for (int n = 0; n < kImpulseLength - 1; ++n) r1 += h[n] * h[n + 1];
    // r1 / r0 is the first normalized autocorrelation; without positive correlation between
    // neighbours, no tilt is applied.
    return r1 > 0 ? tables::kMu * r1 / r0 : 0.0;
}

}  // namespace

PostFilter::PostFilter(const Kernels& k) : k_(k) {
    reset();
}

void PostFilter::reset() {
    residual_.fill(0);
    synthesis_.fill(0);
}

void PostFilter::process(const LpCoefficients& a, int integerDelay, const double* speech,
                         double* out) {
    const LpCoefficients numerator = bandwidthExpand(a, tables::kGamma2Pst);
    const LpCoefficients denominator = bandwidthExpand(a, tables::kGamma1Pst);

    // The residual is written after kHistory past samples, so harmonicFilter can read back up to
    // kPitchMax samples.
    double* residual = residual_.data() + kHistory;
    // Reads speech[-10..-1] as filter memory, which the caller must supply.
    filterResidual(numerator, speech, residual, kSubframeSize, k_);

    std::array<double, kSubframeSize> emphasized;
    harmonicFilter(residual, integerDelay, emphasized.data(), k_);

    const double tilt = tiltFactor(numerator, denominator);
    // Placing the subframe after the 10 past outputs lets filterSynthesis read its memory at
    // filtered[-10..-1].
    double* filtered = synthesis_.data() + kLpOrder;
    // Written without a carried variable so that the loop vectorizes.
    filtered[0] = emphasized[0] - tilt * tiltMemory_;
    for (int n = 1; n < kSubframeSize; ++n) filtered[n] = emphasized[n] - tilt * emphasized[n - 1];
    tiltMemory_ = emphasized[kSubframeSize - 1];
    filterSynthesis(denominator, filtered, filtered, kSubframeSize);

    const double outputEnergy = k_.dotProduct(filtered, filtered, kSubframeSize);
    // A silent output has nothing to scale: the gain restarts from 0 and the zeros pass through.
    if (outputEnergy == 0) {
        gain_ = 0;
        for (int n = 0; n < kSubframeSize; ++n) out[n] = filtered[n];
    } else {
        const double inputEnergy = k_.dotProduct(speech, speech, kSubframeSize);
        // With silent input the target is 0, so the gain just decays by kAgcFac per sample.
        const double target =
            inputEnergy == 0 ? 0.0 : (1 - tables::kAgcFac) * std::sqrt(inputEnergy / outputEnergy);
        // gain(n) = 0.9 gain(n-1) + target, unrolled: 0.9^(n+1) gain(-1) + target (1 + ... +
        // 0.9^n), so that the samples do not wait on each other. The gain in a local: `out`
        // might otherwise alias it, which keeps the loop from vectorizing.
        const double gain = gain_;
        for (int n = 0; n < kSubframeSize; ++n) {
            out[n] = filtered[n] * (kAgcDecay[n] * gain + target * kAgcSum[n]);
        }
        // This is the n = 39 term of the loop, carried into the next subframe.
        gain_ = kAgcDecay[kSubframeSize - 1] * gain + target * kAgcSum[kSubframeSize - 1];
    }

    // Both histories slide forward by one subframe only after all reads of this subframe are done.
    for (int i = 0; i < kLpOrder; ++i) synthesis_[i] = synthesis_[kSubframeSize + i];
    for (int i = 0; i < kHistory; ++i) residual_[i] = residual_[kSubframeSize + i];
}

}  // namespace jov::codec
