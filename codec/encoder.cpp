// One frame of the encoder: pre-processing, LP analysis and LSP quantization, open-loop pitch,
// then per subframe the adaptive codebook, the fixed codebook and the gains.
#include "codec/encoder.h"

#include <algorithm>

#include "codec/codec_tables.h"
#include "codec/fixed_codebook.h"
#include "codec/lp_analysis.h"
#include "codec/pitch.h"

namespace jov::codec {

// The input high-pass filter takes the kB140/kA140 coefficients; previousLsp_ gets kLspOldInit
// only here, since reset() does not touch it.
Encoder::Encoder(const Kernels& k)
    : k_(k),
      preProcessing_({tables::kB140[0], tables::kB140[1], tables::kB140[2], tables::kA140[1],
                      tables::kA140[2]}),
      previousLsp_(tables::kLspOldInit) {
    reset();
}

void Encoder::reset() {
    preProcessing_.reset();
    speech_.fill(0);
    weighted_.fill(0);
    excitation_.fill(0);
    residual_.fill(0);
    targetMemory_.fill(0);
    previousQuantizedLsp_ = previousLsp_;
    lsfPredictor_.reset();
    taming_.reset();
    sharpening_ = tables::kSharpmin;
}

void Encoder::encode(std::span<const int16_t, kFrameSize> samples,
                     std::span<uint8_t, kCodedFrameBytes> frame) {
    packFrame(encodeParameters(samples), frame);
}

FrameParameters Encoder::encodeParameters(std::span<const int16_t, kFrameSize> samples) {
    FrameParameters parameters{};
    double* newSpeech = speech_.data() + kNewSpeech;
    // New samples fill speech_[160..239] while the frame being coded is speech_[120..199], so the
    // coded frame lags the input by 40 samples and the analysis over the whole buffer sees 40
    // samples beyond it.
    for (int n = 0; n < kFrameSize; ++n) newSpeech[n] = samples[n];
    preProcessing_.process(std::span<double>(newSpeech, kFrameSize));

    // LP analysis and quantization.
    const LpCoefficients unquantized = levinsonDurbin(windowedAutocorrelation(speech_, k_));
    // Seeded with the previous LSPs so that a frame whose analysis yields no ten roots keeps them.
    LspVector lsp = previousLsp_;
    lpToLsp(unquantized, lsp);
    const LspIndices indices = lsfPredictor_.search(lspToLsf(lsp), k_);
    StabilityCorrections corrections;
    // The indices go through the same reconstruct the decoder calls, so the LSPs used here are
    // those the decoder will rebuild.
    const LspVector quantized = lsfToLsp(lsfPredictor_.reconstruct(indices, corrections));
    reportStability(corrections);
    parameters[kLspFirst] = static_cast<uint16_t>(indices.firstParameter());
    parameters[kLspSecond] = static_cast<uint16_t>(indices.secondParameter());

    LspVector interpolated;
    for (int j = 0; j < kLpOrder; ++j)
        interpolated[j] = 0.5 * (previousQuantizedLsp_[j] + quantized[j]);
    const LpCoefficients a[2] = {lspToLp(interpolated), lspToLp(quantized)};
    // previousLsp_ keeps the unquantized result for the next root search, while interpolation uses
    // only quantized LSPs, as the decoder does.
    previousLsp_ = lsp;
    previousQuantizedLsp_ = quantized;

    // The LP residual goes where this frame's excitation will be: until each subframe's
    // excitation replaces it, the integer pitch search reads it as the signal's continuation.
    const double* speech = speech_.data() + kCurrentFrame;
    double* excitation = excitation_.data() + kExcitationHistory;
    for (int s = 0; s < 2; ++s) {
        const int n0 = s * kSubframeSize;
        // Each subframe is inverse-filtered with its own interpolated A(z); speech + n0 has
        // earlier speech_ samples before it as the ten past inputs.
        filterResidual(a[s], speech + n0, residual_.data() + n0, kSubframeSize, k_);
    }
    std::copy(residual_.begin(), residual_.end(), excitation);

    // Weighted speech for the open-loop pitch: the residual through 1 / [A(z/0.75) (1 - 0.7 z^-1)],
    // the product cut to order 10.
    double* weighted = weighted_.data() + kWeightedHistory;
    for (int s = 0; s < 2; ++s) {
        const LpCoefficients ap = bandwidthExpand(a[s], tables::kGamma1);
        LpCoefficients tilted{};
        tilted[0] = 1;
        // (1 - 0.7 z^-1) A(z/0.75) has eleven taps; tilted[i] = ap[i] - 0.7 ap[i-1] keeps taps 0
        // to 10 and drops -0.7 ap[10] z^-11.
        for (int i = 1; i <= kLpOrder; ++i) tilted[i] = ap[i] - 0.7 * ap[i - 1];
        const int n0 = s * kSubframeSize;
        // weighted + n0 has 143 earlier weighted samples before it, both the filter's memory and
        // the open-loop search's past.
        filterSynthesis(tilted, residual_.data() + n0, weighted + n0, kSubframeSize);
    }
    nextRange_ = firstSubframeRange(openLoopPitch(weighted, k_));

    for (int s = 0; s < 2; ++s) encodeSubframe(s, a[s], parameters);

    // Each buffer slides by one frame so its newest part becomes history: 160 speech, 143 weighted
    // and 154 excitation samples carry over.
    std::copy(speech_.begin() + kFrameSize, speech_.end(), speech_.begin());
    std::copy(weighted_.begin() + kFrameSize, weighted_.end(), weighted_.begin());
    std::copy(excitation_.begin() + kFrameSize, excitation_.end(), excitation_.begin());
    return parameters;
}

void Encoder::encodeSubframe(int subframe, const LpCoefficients& a, FrameParameters& parameters) {
    const int n0 = subframe * kSubframeSize;
    const LpCoefficients ap = bandwidthExpand(a, tables::kGamma1);

    // Impulse response of the weighted synthesis filter 1 / A(z/0.75).
    std::array<double, kLpOrder + kSubframeSize> impulseBuffer{};
    // h[-10..-1] and h[1..39] are zero from the buffer's initialisation, so filtering in place
    // turns the unit pulse into the first 40 samples of the impulse response.
    double* h = impulseBuffer.data() + kLpOrder;
    h[0] = 1;
    filterSynthesis(ap, h, h, kSubframeSize);

    // Target: the residual through 1 / A(z/0.75), continuing the previous weighted error.
    std::array<double, kLpOrder + kSubframeSize> targetBuffer;
    // The previous subframe's weighted error serves as the filter's past outputs, so x continues
    // that error instead of starting from silence.
    std::copy(targetMemory_.begin(), targetMemory_.end(), targetBuffer.begin());
    double* x = targetBuffer.data() + kLpOrder;
    filterSynthesis(ap, residual_.data() + n0, x, kSubframeSize);

    // Adaptive codebook.
    std::array<double, kSubframeSize> backward;
    k_.shiftedCorrelations(x, h, kSubframeSize, kSubframeSize, backward.data());
    double* excitation = excitation_.data() + kExcitationHistory + n0;
    // closedLoopPitch leaves the chosen adaptive vector in excitation[0..39], which y1 and the
    // final mix below read.
    const PitchDelay delay =
        closedLoopPitch(backward.data(), excitation, nextRange_, subframe == 0, k_);
    if (subframe == 0) {
        const int index = encodeFirstDelay(delay);
        parameters[kDelay1] = static_cast<uint16_t>(index);
        parameters[kParity] = static_cast<uint16_t>(delayParity(index));
        nextRange_ = secondSubframeRange(delay.integer);
    } else {
        parameters[kDelay2] = static_cast<uint16_t>(encodeSecondDelay(delay, nextRange_));
    }

    std::array<double, kSubframeSize> y1;
    k_.convolve(excitation, h, y1.data());
    // yy starts at 0.01 so silence gives a defined gain: x and y1 all zero give 0 / 0.01 = 0.
    double yy = 0.01, xy = 0;
    for (int n = 0; n < kSubframeSize; ++n) {
        yy += y1[n] * y1[n];
        xy += x[n] * y1[n];
    }
    double pitchGain = std::clamp(xy / yy, 0.0, tables::kGainPitMax);
    const bool taming = taming_.needsTaming(delay);
    if (taming && pitchGain > tables::kGpclip) pitchGain = tables::kGpclip;

    // Fixed codebook, searched through the sharpened impulse response.
    std::array<double, kSubframeSize> fixedTarget;
    for (int n = 0; n < kSubframeSize; ++n) fixedTarget[n] = x[n] - pitchGain * y1[n];
    // Searching through the sharpened h makes code.filtered the sharpened code through h;
    // sharpening code.code afterwards gives the excitation that filtered signal belongs to.
    if (delay.integer < kSubframeSize) sharpen(h, delay.integer, sharpening_);
    FixedCodebookChoice code = searchFixedCodebook(fixedTarget.data(), h, k_);
    if (delay.integer < kSubframeSize) sharpen(code.code.data(), delay.integer, sharpening_);
    parameters[subframe == 0 ? kPositions1 : kPositions2] =
        static_cast<uint16_t>(code.positionIndex);
    parameters[subframe == 0 ? kSigns1 : kSigns2] = static_cast<uint16_t>(code.signIndex);

    // Gains.
    const double* y2 = code.filtered.data();
    GainCorrelations c;
    // The weighted error |x - gp y1 - gc y2|^2 equals x·x + c0 gp^2 + c1 gp + c2 gc^2 + c3 gc + c4
    // gp gc, apart from small offsets from the 0.01 starting values.
    c.c0 = yy;
    c.c1 = -2 * xy + 0.01;
    double y2y2 = 0.01, xy2 = 0.01, y1y2 = 0.01;
    for (int n = 0; n < kSubframeSize; ++n) {
        y2y2 += y2[n] * y2[n];
        xy2 += x[n] * y2[n];
        y1y2 += y1[n] * y2[n];
    }
    c.c2 = y2y2;
    c.c3 = -2 * xy2;
    c.c4 = 2 * y1y2;
    const QuantizedGains gains =
        quantizeGains(c, gainPredictor_.predictedCodeGain(code.code.data()), taming);
    // Updated with the correction the decoder derives from the same index, keeping both predictors
    // in step.
    gainPredictor_.update(gains.correction);
    parameters[subframe == 0 ? kGains1 : kGains2] = static_cast<uint16_t>(gains.index);

    for (int n = 0; n < kSubframeSize; ++n)
        excitation[n] = gains.pitch * excitation[n] + gains.code * code.code[n];
    taming_.update(delay.integer, gains.pitch);
    // n runs 30 to 39: the last ten samples of the weighted error become the next subframe's
    // target filter memory.
    for (int i = 0; i < kLpOrder; ++i) {
        const int n = kSubframeSize - kLpOrder + i;
        targetMemory_[i] = x[n] - gains.pitch * y1[n] - gains.code * y2[n];
    }
    // The same rule as the decoder: the quantized pitch gain, clamped, sharpens the next subframe.
    sharpening_ = std::clamp(gains.pitch, tables::kSharpmin, tables::kSharpmax);
}

}  // namespace jov::codec
