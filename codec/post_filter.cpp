// Post-filter of the decoder.
#include "codec/post_filter.h"

#include <cmath>

#include "codec/codec_tables.h"
#include "codec/filters.h"

namespace jov::codec {
namespace {

constexpr int kImpulseLength = tables::kLH;

// Long-term emphasis with integer delays around the decoded one.
void harmonicFilter(const double* residual, int integerDelay, double* out) {
    int tMin = integerDelay - 3;
    int tMax = tMin + 6;
    if (tMax > kPitchMax) {
        tMax = kPitchMax;
        tMin = kPitchMax - 6;
    }
    int bestDelay = tMin;
    double bestCorrelation = -1e38;
    for (int t = tMin; t <= tMax; ++t) {
        double sum = 0;
        for (int n = 0; n < kSubframeSize; ++n) sum += residual[n] * residual[n - t];
        if (sum > bestCorrelation) {
            bestCorrelation = sum;
            bestDelay = t;
        }
    }
    const double* delayed = residual - bestDelay;
    double delayedEnergy = 0.5;
    double currentEnergy = 0.5;
    for (int n = 0; n < kSubframeSize; ++n) {
        delayedEnergy += delayed[n] * delayed[n];
        currentEnergy += residual[n] * residual[n];
    }
    const double correlation = bestCorrelation < 0 ? 0 : bestCorrelation;

    if (correlation * correlation < 0.5 * delayedEnergy * currentEnergy) {
        for (int n = 0; n < kSubframeSize; ++n) out[n] = residual[n];
        return;
    }
    double currentWeight, delayedWeight;
    if (correlation > delayedEnergy) {
        currentWeight = 1 / (1 + tables::kGammap);
        delayedWeight = tables::kGammap / (1 + tables::kGammap);
    } else {
        const double g = tables::kGammap * correlation / (delayedEnergy + tables::kGammap * correlation);
        currentWeight = 1 - g;
        delayedWeight = g;
    }
    for (int n = 0; n < kSubframeSize; ++n) out[n] = currentWeight * residual[n] + delayedWeight * delayed[n];
}

// The tilt factor from the impulse response of A(z/0.55) / A(z/0.7).
double tiltFactor(const LpCoefficients& numerator, const LpCoefficients& denominator) {
    std::array<double, kLpOrder + kImpulseLength> buffer{};
    double* h = buffer.data() + kLpOrder;
    for (int n = 0; n < kImpulseLength; ++n) h[n] = n <= kLpOrder ? numerator[n] : 0.0;
    filterSynthesis(denominator, h, h, kImpulseLength);
    double r0 = 0, r1 = 0;
    for (int n = 0; n < kImpulseLength; ++n) r0 += h[n] * h[n];
    for (int n = 0; n < kImpulseLength - 1; ++n) r1 += h[n] * h[n + 1];
    return r1 > 0 ? tables::kMu * r1 / r0 : 0.0;
}

}  // namespace

PostFilter::PostFilter() { reset(); }

void PostFilter::reset() {
    residual_.fill(0);
    synthesis_.fill(0);
}

void PostFilter::process(const LpCoefficients& a, int integerDelay, const double* speech, double* out) {
    const LpCoefficients numerator = bandwidthExpand(a, tables::kGamma2Pst);
    const LpCoefficients denominator = bandwidthExpand(a, tables::kGamma1Pst);

    double* residual = residual_.data() + kHistory;
    filterResidual(numerator, speech, residual, kSubframeSize);

    std::array<double, kSubframeSize> emphasized;
    harmonicFilter(residual, integerDelay, emphasized.data());

    const double tilt = tiltFactor(numerator, denominator);
    double* filtered = synthesis_.data() + kLpOrder;
    double previous = tiltMemory_;
    for (int n = 0; n < kSubframeSize; ++n) {
        filtered[n] = emphasized[n] - tilt * previous;
        previous = emphasized[n];
    }
    tiltMemory_ = previous;
    filterSynthesis(denominator, filtered, filtered, kSubframeSize);

    double outputEnergy = 0;
    for (int n = 0; n < kSubframeSize; ++n) outputEnergy += filtered[n] * filtered[n];
    if (outputEnergy == 0) {
        gain_ = 0;
        for (int n = 0; n < kSubframeSize; ++n) out[n] = filtered[n];
    } else {
        double inputEnergy = 0;
        for (int n = 0; n < kSubframeSize; ++n) inputEnergy += speech[n] * speech[n];
        const double target = inputEnergy == 0 ? 0.0 : (1 - tables::kAgcFac) * std::sqrt(inputEnergy / outputEnergy);
        for (int n = 0; n < kSubframeSize; ++n) {
            gain_ = tables::kAgcFac * gain_ + target;
            out[n] = filtered[n] * gain_;
        }
    }

    for (int i = 0; i < kLpOrder; ++i) synthesis_[i] = synthesis_[kSubframeSize + i];
    for (int i = 0; i < kHistory; ++i) residual_[i] = residual_[kSubframeSize + i];
}

}  // namespace jov::codec
