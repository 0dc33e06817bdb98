// Switched-predictive two-stage vector quantization of the LSF vector.
#include "codec/lsp_quantizer.h"

#include <cmath>
#include <cstdio>

#include "codec/codec_tables.h"

namespace jov::codec {
namespace {

using tables::kFg;
using tables::kFgSum;
using tables::kFgSumInv;
using tables::kLspcb1;
using tables::kLspcb2;

// The second stage has 32 entries, so each of its two indices fits in five bits (0..31).
constexpr int kSecondStageSize = 32;
// The second stage matches the lower five and the upper five coefficients separately, split at
// this index.
constexpr int kHalf = kLpOrder / 2;

// kFg holds, per mode, four blocks of kLpOrder coefficients, block 0 weighting past_[0], the most
// recent frame; frame 2 and coefficient j read entry 20 + j.
inline double predictorCoefficient(int mode, int frame, int j) {
    return kFg[mode][kLpOrder * frame + j];
}

// Pushes adjacent values at least `gap` apart, one pass upwards.
void rearrange(LsfVector& v, double gap) {
    // Each close pair is pushed apart symmetrically by half its shortfall, so its midpoint stays
    // put: v[0] = v[1] = 1.0 with gap 0.1 gives delta 0.05, hence 0.95 and 1.05. A single upward
    // pass can narrow a pair it already fixed.
    for (int j = 1; j < kLpOrder; ++j) {
        const double delta = 0.5 * (v[j - 1] - v[j] + gap);
        if (delta > 0) {
            v[j - 1] -= delta;
            v[j] += delta;
        }
    }
}

// Search and reconstruct both build the code vector here, so the encoder measures its distortion
// on exactly the rearranged vector the decoder rebuilds; the kGap1 pass runs before the kGap2
// pass.
LsfVector codeVector(const LspIndices& indices) {
    LsfVector v{};
    for (int j = 0; j < kHalf; ++j)
        v[j] = kLspcb1[indices.first][j] + kLspcb2[indices.secondLow][j];
    for (int j = kHalf; j < kLpOrder; ++j) {
        v[j] = kLspcb1[indices.first][j] + kLspcb2[indices.secondHigh][j];
    }
    rearrange(v, tables::kGap1);
    rearrange(v, tables::kGap2);
    return v;
}

// A weight rises quadratically once the two neighbours of an LSF lie less than 1 apart: neighbours
// 0.5 apart give d = -0.5 and weight 10 * 0.25 + 1 = 3.5. Beyond the ends, kPi04 and kPi92 stand
// in as neighbours.
LsfVector quantizerWeights(const LsfVector& lsf) {
    LsfVector weights{};
    for (int j = 0; j < kLpOrder; ++j) {
        const double below = j == 0 ? tables::kPi04 : lsf[j - 1];
        const double above = j == kLpOrder - 1 ? tables::kPi92 : lsf[j + 1];
        const double d = above - below - 1;
        weights[j] = d > 0 ? 1.0 : 10 * d * d + 1;
    }
    weights[4] *= tables::kConst12;
    weights[5] *= tables::kConst12;
    return weights;
}

// The error only covers coefficients from..to-1, so each half gets its own index. Only a strictly
// smaller error replaces the best, so the first of equal entries wins; if no error falls below
// 1e38, index 0 is returned.
int bestSecondStage(const LsfVector& residual, const LsfVector& weights, int from, int to) {
    int best = 0;
    double bestError = 1e38;
    for (int k = 0; k < kSecondStageSize; ++k) {
        double error = 0;
        for (int j = from; j < to; ++j) {
            const double e = residual[j] - kLspcb2[k][j];
            error += weights[j] * e * e;
        }
        if (error < bestError) {
            bestError = error;
            best = k;
        }
    }
    return best;
}

}  // namespace

// One swapping pass, not a full sort, then the low clamp, the minimum spacing kGap3 built upwards
// from the clamped lowest value, and finally the high clamp, which therefore has the last word on
// the top coefficient.
StabilityCorrections stabilizeLsf(LsfVector& lsf) {
    StabilityCorrections corrections;
    for (int j = 0; j < kLpOrder - 1; ++j) {
        if (lsf[j + 1] < lsf[j]) std::swap(lsf[j], lsf[j + 1]);
    }
    if (lsf[0] < tables::kLLimit) {
        lsf[0] = tables::kLLimit;
        corrections.raisedLowest = true;
    }
    for (int j = 0; j < kLpOrder - 1; ++j) {
        if (lsf[j + 1] - lsf[j] < tables::kGap3) lsf[j + 1] = lsf[j] + tables::kGap3;
    }
    if (lsf[kLpOrder - 1] > tables::kMLimit) {
        lsf[kLpOrder - 1] = tables::kMLimit;
        corrections.loweredHighest = true;
    }
    return corrections;
}

void reportStability(const StabilityCorrections& corrections) {
    if (corrections.raisedLowest) std::fputs("warning LSP Low \n", stdout);
    if (corrections.loweredHighest) std::fputs("warning LSP High \n", stdout);
}

// Decreasing cosines in [-1, 1] become increasing frequencies in [0, pi].
LsfVector lspToLsf(const LspVector& lsp) {
    LsfVector lsf{};
    for (int j = 0; j < kLpOrder; ++j) lsf[j] = std::acos(lsp[j]);
    return lsf;
}

LspVector lsfToLsp(const LsfVector& lsf) {
    LspVector lsp{};
    for (int j = 0; j < kLpOrder; ++j) lsp[j] = std::cos(lsf[j]);
    return lsp;
}

void LsfPredictor::reset() {
    for (auto& frame : past_) frame = tables::kFreqPrevReset;
}

// Shifting from the top down keeps each frame from being overwritten before it moves; the oldest
// frame, past_[3], is dropped.
void LsfPredictor::push(const LsfVector& codeVector) {
    for (int k = 3; k > 0; --k) past_[k] = past_[k - 1];
    past_[0] = codeVector;
}

// Both predictor modes are tried against the unchanged memory; each gets its own first- and
// second-stage choice, and the mode with the lower weighted distortion wins.
LspIndices LsfPredictor::search(const LsfVector& lsf, const Kernels& k) const {
    const LsfVector weights = quantizerWeights(lsf);
    LspIndices best;
    double bestDistortion = 0;
    for (int mode = 0; mode < 2; ++mode) {
        LsfVector target{};
        for (int j = 0; j < kLpOrder; ++j) {
            double prediction = 0;
            for (int k = 0; k < 4; ++k)
                prediction += predictorCoefficient(mode, k, j) * past_[k][j];
            // This inverts the reconstruction lsf = kFgSum * v + sum of kFg * past, so the
            // codebooks are searched in the code-vector domain.
            target[j] = (lsf[j] - prediction) * kFgSumInv[mode][j];
        }

        LspIndices candidate;
        candidate.mode = mode;
        std::array<double, kLsfFirstStageSize> errors;
        k.lsfFirstStageErrors(target.data(), errors.data());
        double bestError = 1e38;
        for (int i = 0; i < kLsfFirstStageSize; ++i) {
            if (errors[i] < bestError) {
                bestError = errors[i];
                candidate.first = i;
            }
        }

        LsfVector residual{};
        for (int j = 0; j < kLpOrder; ++j) residual[j] = target[j] - kLspcb1[candidate.first][j];
        candidate.secondLow = bestSecondStage(residual, weights, 0, kHalf);
        candidate.secondHigh = bestSecondStage(residual, weights, kHalf, kLpOrder);

        // The distortion is scaled back by kFgSum into the LSF domain, so the two modes are
        // compared on the same scale.
        const LsfVector v = codeVector(candidate);
        double distortion = 0;
        for (int j = 0; j < kLpOrder; ++j) {
            const double e = kFgSum[mode][j] * (v[j] - target[j]);
            distortion += weights[j] * e * e;
        }
        // Mode 0 is taken unconditionally; mode 1 replaces it only with strictly smaller
        // distortion.
        if (mode == 0 || distortion < bestDistortion) {
            bestDistortion = distortion;
            best = candidate;
        }
    }
    return best;
}

LsfVector LsfPredictor::reconstruct(const LspIndices& indices, StabilityCorrections& corrections) {
    const LsfVector v = codeVector(indices);
    LsfVector lsf{};
    for (int j = 0; j < kLpOrder; ++j) {
        double value = kFgSum[indices.mode][j] * v[j];
        for (int k = 0; k < 4; ++k) value += predictorCoefficient(indices.mode, k, j) * past_[k][j];
        lsf[j] = value;
    }
    // The push must come after the prediction, which uses the memory from before this frame. The
    // memory stores the code vector, not the stabilized LSFs.
    push(v);
    corrections = stabilizeLsf(lsf);
    return lsf;
}

// The same inversion as in the search turns the repeated LSF vector into the code vector that
// would have produced it under previousMode. Pushing that keeps the next frame's prediction
// consistent with what was output.
void LsfPredictor::conceal(const LsfVector& previousLsf, int previousMode) {
    LsfVector v{};
    for (int j = 0; j < kLpOrder; ++j) {
        double prediction = 0;
        for (int k = 0; k < 4; ++k)
            prediction += predictorCoefficient(previousMode, k, j) * past_[k][j];
        v[j] = (previousLsf[j] - prediction) * kFgSumInv[previousMode][j];
    }
    push(v);
}

}  // namespace jov::codec
