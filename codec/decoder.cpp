// One frame of the decoder: LSPs, per subframe the delay, the two codebook vectors and the gains,
// synthesis, then the post-filter and the output high-pass filter.
#include "codec/decoder.h"

#include <algorithm>

#include "codec/codec_tables.h"
#include "codec/fixed_codebook.h"
#include "codec/lp_analysis.h"
#include "codec/pitch.h"

namespace jov::codec {

// The output high-pass filter takes the kB100/kA100 coefficients, and previousLsp_ gets
// kLspOldInit only here, since reset() leaves it alone.
Decoder::Decoder(const Kernels& k)
    : k_(k),
      postProcessing_({tables::kB100[0], tables::kB100[1], tables::kB100[2], tables::kA100[1],
                       tables::kA100[2]}),
      previousLsp_(tables::kLspOldInit),
      postFilter_(k) {
    reset();
}

void Decoder::reset() {
    postProcessing_.reset();
    excitation_.fill(0);
    speech_.fill(0);
    lsfPredictor_.reset();
    previousLsf_ = tables::kFreqPrevReset;
    previousMode_ = 0;
    previousDelay_ = 60;
    sharpening_ = tables::kSharpmin;
    previousPitchGain_ = 0;
    previousCodeGain_ = 0;
    postFilter_.reset();
    output_.fill(0);
}

// A 16-bit linear congruential step: the product is formed in int and wrapped to 16 bits, so the
// initial seed 21845 gives (21845 * 31821 + 13849) mod 65536 = 3242. Results can be negative;
// callers keep only low bits.
int Decoder::nextRandom() {
    seed_ = static_cast<int16_t>(static_cast<uint16_t>(seed_ * 31821 + 13849));
    return seed_;
}

void Decoder::decode(std::span<const uint8_t, kCodedFrameBytes> frame, bool erased,
                     std::span<int16_t, kFrameSize> samples) {
    decodeParameters(unpackFrame(frame), erased);
    for (int n = 0; n < kFrameSize; ++n) samples[n] = toPcmSample(output_[n]);
}

void Decoder::decodeParameters(const FrameParameters& parameters, bool erased) {
    LsfVector lsf;
    // A lost frame repeats the last received LSFs and hands them, with the last mode, to the
    // predictor's conceal step; previousLsf_ and previousMode_ stay as they were.
    if (erased) {
        lsf = previousLsf_;
        lsfPredictor_.conceal(previousLsf_, previousMode_);
    } else {
        const LspIndices indices =
            LspIndices::fromParameters(parameters[kLspFirst], parameters[kLspSecond]);
        StabilityCorrections corrections;
        lsf = lsfPredictor_.reconstruct(indices, corrections);
        reportStability(corrections);
        previousLsf_ = lsf;
        previousMode_ = indices.mode;
    }
    const LspVector lsp = lsfToLsp(lsf);
    LspVector interpolated;
    // The first subframe uses the midpoint of the previous and current LSPs, the second the
    // current ones, the same interpolation the encoder applies to its quantized LSPs.
    for (int j = 0; j < kLpOrder; ++j) interpolated[j] = 0.5 * (previousLsp_[j] + lsp[j]);
    const LpCoefficients a[2] = {lspToLp(interpolated), lspToLp(lsp)};
    previousLsp_ = lsp;

    // A parity mismatch conceals only the first subframe's delay; the second delay still decodes,
    // relative to whatever integer delay the first subframe ended up with.
    const bool parityFailed = parityCheck(parameters[kDelay1], parameters[kParity]) != 0;
    for (int s = 0; s < 2; ++s) decodeSubframe(s, parameters, erased, parityFailed, a[s]);
    // The newest kExcitationHistory values slide to the front as the past excitation for the next
    // frame's adaptive vectors.
    std::copy(excitation_.begin() + kFrameSize, excitation_.end(), excitation_.begin());

    for (int s = 0; s < 2; ++s) {
        const int n0 = s * kSubframeSize;
        postFilter_.process(a[s], subframeDelays_[s], speech_.data() + kLpOrder + n0,
                            output_.data() + n0);
    }
    // The last kLpOrder synthesized samples become the past outputs the next frame's synthesis
    // filter starts from.
    std::copy(speech_.end() - kLpOrder, speech_.end(), speech_.begin());
    postProcessing_.process(output_);
}

void Decoder::decodeSubframe(int subframe, const FrameParameters& parameters, bool erased,
                             bool parityFailed, const LpCoefficients& a) {
    const int n0 = subframe * kSubframeSize;

    PitchDelay delay;
    // A concealed delay repeats the last one with no fraction, then grows by one up to kPitchMax:
    // after delay 60, an erased frame uses 60 and 61 and leaves 62.
    const bool concealDelay = erased || (subframe == 0 && parityFailed);
    if (concealDelay) {
        delay = {previousDelay_, 0};
        previousDelay_ = std::min(previousDelay_ + 1, kPitchMax);
    } else {
        delay = subframe == 0 ? decodeFirstDelay(parameters[kDelay1])
                              : decodeSecondDelay(parameters[kDelay2], firstIntegerDelay_);
        previousDelay_ = delay.integer;
    }
    // Recorded even when concealed, because the second subframe's delay is decoded relative to it.
    if (subframe == 0) firstIntegerDelay_ = delay.integer;
    subframeDelays_[subframe] = delay.integer;

    double* excitation = excitation_.data() + kExcitationHistory + n0;
    // Afterwards excitation[0..39] holds the adaptive vector, which the gain mix below scales in
    // place.
    adaptiveVector(excitation, delay, k_);

    std::array<double, kSubframeSize> code;
    if (erased) {
        // Random indices within the received fields' ranges: 13 position bits as buildCodeVector
        // reads them, and one sign bit for each of four pulses.
        const int positions = nextRandom() & 0x1FFF;
        const int signs = nextRandom() & 0xF;
        buildCodeVector(positions, signs, code.data());
    } else {
        buildCodeVector(parameters[subframe == 0 ? kPositions1 : kPositions2],
                        parameters[subframe == 0 ? kSigns1 : kSigns2], code.data());
    }
    // Only a delay shorter than the subframe repeats within it; the factor is the previous
    // subframe's clamped pitch gain, as in the encoder.
    if (delay.integer < kSubframeSize) sharpen(code.data(), delay.integer, sharpening_);

    double pitchGain, codeGain;
    if (erased) {
        // Gains decay over lost frames: a previous pitch gain of 1.2 gives 0.9, then 0.81; the
        // code gain shrinks 2% per subframe.
        pitchGain = std::min(0.9 * previousPitchGain_, 0.9);
        codeGain = 0.98 * previousCodeGain_;
        gainPredictor_.updateErased();
    } else {
        const QuantizedGains gains = decodeGains(parameters[subframe == 0 ? kGains1 : kGains2],
                                                 gainPredictor_.predictedCodeGain(code.data()));
        gainPredictor_.update(gains.correction);
        pitchGain = gains.pitch;
        codeGain = gains.code;
    }
    previousPitchGain_ = pitchGain;
    previousCodeGain_ = codeGain;
    sharpening_ = std::clamp(pitchGain, tables::kSharpmin, tables::kSharpmax);

    for (int n = 0; n < kSubframeSize; ++n) {
        const double value = pitchGain * excitation[n] + codeGain * code[n];
        excitation[n] = std::clamp(value, -kExcitationLimit, kExcitationLimit);
    }
    double* speech = speech_.data() + kLpOrder + n0;
    // The 10 past outputs before speech + n0 are the previous subframe's, or for subframe 0 the
    // tail copied at the end of the last frame.
    filterSynthesis(a, excitation, speech, kSubframeSize);
}

}  // namespace jov::codec
