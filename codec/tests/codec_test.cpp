// Encoder and decoder behaviour: extreme inputs, concealment of lost frames and bad parity,
// the LSP warnings, and the state that survives re-initialisation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "codec/codec_tables.h"
#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/frame_format.h"
#include "codec/lp_analysis.h"
#include "codec/lsp_quantizer.h"
#include "codec/pitch.h"
#include "codec/tests/speech_fixtures.h"

namespace jov::codec {
namespace {

using Frame = std::array<uint8_t, kCodedFrameBytes>;
using Block = std::array<int16_t, kFrameSize>;

Frame encodeBlock(Encoder& encoder, const Block& samples) {
    Frame frame{};
    encoder.encode(samples, frame);
    return frame;
}

Block decodeFrame(Decoder& decoder, const Frame& frame, bool erased = false) {
    Block samples{};
    decoder.decode(frame, erased, samples);
    for (double value : decoder.output()) EXPECT_TRUE(std::isfinite(value));
    return samples;
}

double energy(const Block& block) {
    double sum = 0;
    for (int16_t s : block) sum += static_cast<double>(s) * s;
    return sum;
}

Frame withParameters(const FrameParameters& parameters) {
    Frame frame{};
    packFrame(parameters, frame);
    return frame;
}

TEST(Codec, DigitalSilenceCodesToNearSilence) {
    Encoder encoder;
    Decoder decoder;
    const Block silence{};
    for (int i = 0; i < 50; ++i) {
        const Block out = decodeFrame(decoder, encodeBlock(encoder, silence));
        for (int16_t s : out) ASSERT_LE(std::abs(s), 2) << "frame " << i;
    }
}

TEST(Codec, FullScaleSquareWavesCodeWithoutOverflow) {
    for (int period : {2, 16, 57, 160}) {
        Encoder encoder;
        Decoder decoder;
        int n = 0;
        double loudest = 0;
        for (int i = 0; i < 100; ++i) {
            Block block;
            for (auto& s : block) s = (n++ / (period / 2)) % 2 ? int16_t{-32768} : int16_t{32767};
            const Block out = decodeFrame(decoder, encodeBlock(encoder, block));
            loudest = std::max(loudest, energy(out));
        }
        EXPECT_GT(loudest, 0) << period;
    }
}

TEST(Codec, AnyTenBytesDecode) {
    Decoder decoder;
    for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x55}, uint8_t{0xAA}}) {
        Frame frame;
        frame.fill(fill);
        for (int i = 0; i < 100; ++i) decodeFrame(decoder, frame);
    }
}

TEST(Codec, StreamOfLargestPitchGainsStaysFinite) {
    // Shortest delay and the largest pitch gain (about 1.36) in every subframe: a stream no
    // encoder makes, which grows the excitation until it meets the decoder's limit.
    FrameParameters parameters{};
    parameters[kDelay1] = static_cast<uint16_t>(encodeFirstDelay({20, 0}));
    parameters[kParity] = static_cast<uint16_t>(delayParity(parameters[kDelay1]));
    parameters[kDelay2] = 2;
    parameters[kGains1] = parameters[kGains2] = 5;
    parameters[kSigns1] = parameters[kSigns2] = 0xF;
    Decoder decoder;
    const Frame frame = withParameters(parameters);
    Block last{};
    for (int i = 0; i < 3000; ++i) last = decodeFrame(decoder, frame);
    EXPECT_GT(energy(last), 0);
}

TEST(Codec, ErasedFirstFrameIsSilence) {
    Decoder decoder;
    Frame anything;
    anything.fill(0xA5);
    const Block out = decodeFrame(decoder, anything, true);
    EXPECT_EQ(energy(out), 0);
}

TEST(Codec, ErasedFramesFadeOut) {
    const auto speech = fixtures::loadSpeechFixture("human_voice.wav");
    Encoder encoder;
    Decoder decoder;
    // Decode one second of speech, then lose everything.
    for (size_t i = 0; i < 100; ++i)
        decodeFrame(decoder, encodeBlock(encoder, fixtures::blockAt(speech, i)));
    // Energy per 100 ms: the pitch gain falls by 0.9 and the code gain by 0.98 per subframe.
    std::vector<double> energies(6, 0.0);
    for (int i = 0; i < 60; ++i) energies[i / 10] += energy(decodeFrame(decoder, Frame{}, true));
    EXPECT_GT(energies[0], 0);
    for (size_t k = 1; k < energies.size(); ++k) EXPECT_LT(energies[k], energies[k - 1]) << k;
    EXPECT_LT(energies.back(), energies.front() * 1e-2);
}

TEST(Codec, BadParityConcealsOnlyTheFirstDelay) {
    // A frame whose parity bit is wrong decodes like the same frame sent with the previous
    // delay (fraction 0) in subframe 1 and a correct parity bit.
    const auto speech = fixtures::loadSpeechFixture("synthetic_english.wav");
    Encoder encoder;
    std::vector<FrameParameters> frames;
    for (size_t i = 0; i < 120; ++i)
        frames.push_back(encoder.encodeParameters(fixtures::blockAt(speech, i)));

    Decoder damaged, repaired;
    int comparedFrames = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        FrameParameters bad = frames[i];
        FrameParameters fixed = frames[i];
        if (i % 7 == 3) {
            bad[kParity] ^= 1;
            const int previousDelay =
                decodeSecondDelay(frames[i - 1][kDelay2],
                                  decodeFirstDelay(frames[i - 1][kDelay1]).integer)
                    .integer;
            fixed[kDelay1] = static_cast<uint16_t>(encodeFirstDelay({previousDelay, 0}));
            fixed[kParity] = static_cast<uint16_t>(delayParity(fixed[kDelay1]));
            ++comparedFrames;
        }
        const Block a = decodeFrame(damaged, withParameters(bad));
        const Block b = decodeFrame(repaired, withParameters(fixed));
        ASSERT_EQ(a, b) << "frame " << i;
    }
    EXPECT_GT(comparedFrames, 10);
}

TEST(Codec, SpeechSpectraQuantizeClosely) {
    // The LSFs of real speech, frame by frame through the predictive quantizer: both predictors
    // get used and the quantized frequencies stay close (about 1 dB of spectral distortion).
    LsfPredictor predictor;
    int modes[2] = {0, 0};
    double squaredError = 0;
    int frames = 0;
    for (const std::string& name : fixtures::speechFixtureNames()) {
        const auto speech = fixtures::loadSpeechFixture(name);
        LspVector lsp = tables::kLspOldInit;
        for (size_t start = 0; start + kAnalysisWindow <= speech.size(); start += kFrameSize) {
            std::array<double, kAnalysisWindow> window;
            for (int n = 0; n < kAnalysisWindow; ++n) window[n] = speech[start + n];
            lpToLsp(levinsonDurbin(windowedAutocorrelation(window)), lsp);
            const LsfVector lsf = lspToLsf(lsp);
            const LspIndices indices = predictor.search(lsf);
            StabilityCorrections corrections;
            const LsfVector quantized = predictor.reconstruct(indices, corrections);
            ++modes[indices.mode];
            for (int j = 0; j < kLpOrder; ++j)
                squaredError += (quantized[j] - lsf[j]) * (quantized[j] - lsf[j]);
            ++frames;
        }
    }
    const double rms = std::sqrt(squaredError / (frames * kLpOrder));
    std::printf("LSF quantization: %d frames, rms error %.4f rad, modes %d/%d\n", frames, rms,
                modes[0], modes[1]);
    EXPECT_LT(rms, 0.05);
    EXPECT_GT(modes[0], frames / 10);
    EXPECT_GT(modes[1], frames / 10);
}

TEST(Codec, LspCorrectionsPrintTheirWarning) {
    // Repeating these LSP indices drives the lowest frequency below its floor.
    FrameParameters parameters{};
    parameters[kLspFirst] = 11;
    parameters[kLspSecond] = 544;
    Decoder decoder;
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 4; ++i) decodeFrame(decoder, withParameters(parameters));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("warning LSP Low \n"), std::string::npos);
    EXPECT_EQ(printed.find("High"), std::string::npos);
}

TEST(Codec, ResetKeepsTheLoadTimeState) {
    const auto speech = fixtures::loadSpeechFixture("human_voice.wav");
    Encoder encoder;
    Decoder decoder;
    Frame anything;
    anything.fill(0x3C);
    for (size_t i = 0; i < 60; ++i) {
        decodeFrame(decoder, encodeBlock(encoder, fixtures::blockAt(speech, i)), i % 5 == 4);
    }
    const LspVector encoderLsp = encoder.previousLsp();
    const auto encoderGains = encoder.gainPredictor().memory();
    const LspVector decoderLsp = decoder.previousLsp();
    const auto decoderGains = decoder.gainPredictor().memory();
    const int16_t seed = decoder.noiseSeed();
    ASSERT_NE(seed, 21845);
    ASSERT_NE(encoderGains[0], -14.0);

    for (int twice = 0; twice < 2; ++twice) {
        encoder.reset();
        decoder.reset();
    }
    EXPECT_EQ(encoder.previousLsp(), encoderLsp);
    EXPECT_EQ(encoder.gainPredictor().memory(), encoderGains);
    EXPECT_EQ(decoder.previousLsp(), decoderLsp);
    EXPECT_EQ(decoder.gainPredictor().memory(), decoderGains);
    EXPECT_EQ(decoder.noiseSeed(), seed);

    // Everything else starts over: no past excitation or gains, so a lost frame is silent...
    EXPECT_EQ(energy(decodeFrame(decoder, anything, true)), 0);
    // ...and the kept state matters: a reset encoder does not code like a fresh one.
    Encoder fresh;
    std::vector<Frame> afterReset, afterLoad;
    for (size_t i = 100; i < 105; ++i) {
        afterReset.push_back(encodeBlock(encoder, fixtures::blockAt(speech, i)));
        afterLoad.push_back(encodeBlock(fresh, fixtures::blockAt(speech, i)));
    }
    EXPECT_NE(afterReset, afterLoad);
}

}  // namespace
}  // namespace jov::codec
