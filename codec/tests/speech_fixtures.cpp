// Loading the codec's speech fixtures.
#include "codec/tests/speech_fixtures.h"

#include <gtest/gtest.h>

#include "platform/audio/wav_format.h"

namespace jov::codec::fixtures {

const std::vector<std::string>& speechFixtureNames() {
    static const std::vector<std::string> names = {"human_voice.wav", "synthetic_english.wav",
                                                   "synthetic_mandarin.wav"};
    return names;
}

std::string fixturePath(const std::string& name) {
    return std::string(WVCODEC_FIXTURE_DIR) + "/" + name;
}

std::vector<int16_t> loadSpeechFixture(const std::string& name) {
    std::string error;
    auto wav = audio::readWavFile(fixturePath(name), error);
    if (!wav) {
        // ADD_FAILURE marks the test failed but lets it run on, so callers get an empty vector
        // rather than an abort.
        ADD_FAILURE() << name << ": " << error;
        return {};
    }
    // A wrong rate or channel count fails the test through EXPECT but still returns the samples.
    EXPECT_EQ(wav->format.sampleRate, 8000u) << name;
    EXPECT_EQ(wav->format.channels, 1u) << name;
    return std::move(wav->samples);
}

std::array<int16_t, kFrameSize> blockAt(const std::vector<int16_t>& samples, size_t index) {
    std::array<int16_t, kFrameSize> block{};
    for (size_t n = 0; n < block.size(); ++n) {
        // Frame 3 reads from sample 3 * kFrameSize onwards; positions past the end keep the zero
        // the block started with, so the last frame is padded with silence.
        const size_t at = index * kFrameSize + n;
        if (at < samples.size()) block[n] = samples[at];
    }
    return block;
}

}  // namespace jov::codec::fixtures
