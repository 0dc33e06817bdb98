// Interoperability with bcg729, an independent implementation of the same standard, on real
// and synthesized speech: our coder against theirs end to end, across the two halves (our
// bitstream into their decoder, theirs into ours) and with lost frames. The figures are printed
// and recorded as test properties.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/tests/speech_fixtures.h"
#include "platform/testing/speech_quality.h"

namespace jov::codec {
namespace {

using Bits = std::vector<uint8_t>;
using Pcm = std::vector<int16_t>;

// Only whole frames count, so any trailing samples short of a frame are left out of both coders.
size_t frameCount(const Pcm& speech) {
    return speech.size() / kFrameSize;
}

// A single Encoder carries its state across all frames. Each span views one fixed-size frame of
// the shared input and output buffers.
Bits ourEncode(const Pcm& speech) {
    Encoder encoder;
    Bits bits(frameCount(speech) * kCodedFrameBytes);
    for (size_t i = 0; i < frameCount(speech); ++i) {
        encoder.encode(
            std::span<const int16_t, kFrameSize>(speech.data() + i * kFrameSize, kFrameSize),
            std::span<uint8_t, kCodedFrameBytes>(bits.data() + i * kCodedFrameBytes,
                                                 kCodedFrameBytes));
    }
    return bits;
}

// Each call must report a ten-byte frame, the same size our packer writes, so both bitstreams
// share one layout.
Bits theirEncode(const Pcm& speech) {
    bcg729EncoderChannelContextStruct* encoder = initBcg729EncoderChannel(0);
    Bits bits(frameCount(speech) * kCodedFrameBytes);
    for (size_t i = 0; i < frameCount(speech); ++i) {
        uint8_t length = 0;
        bcg729Encoder(encoder, speech.data() + i * kFrameSize, bits.data() + i * kCodedFrameBytes,
                      &length);
        EXPECT_EQ(length, kCodedFrameBytes);
    }
    closeBcg729EncoderChannel(encoder);
    return bits;
}

// allFinite tracks the decoder's double-valued output before conversion to 16-bit samples, where a
// NaN would otherwise become 0 and go unnoticed.
struct Decoded {
    Pcm samples;
    bool allFinite = true;
};

// erased needs one entry per frame. A true entry makes the decoder conceal that frame instead of
// using its bytes.
Decoded ourDecode(const Bits& bits, const std::vector<bool>& erased) {
    Decoder decoder;
    const size_t frames = bits.size() / kCodedFrameBytes;
    Decoded out{Pcm(frames * kFrameSize), true};
    for (size_t i = 0; i < frames; ++i) {
        decoder.decode(
            std::span<const uint8_t, kCodedFrameBytes>(bits.data() + i * kCodedFrameBytes,
                                                       kCodedFrameBytes),
            erased[i],
            std::span<int16_t, kFrameSize>(out.samples.data() + i * kFrameSize, kFrameSize));
        for (double value : decoder.output()) out.allFinite = out.allFinite && std::isfinite(value);
    }
    return out;
}

// The frame's erasure flag goes in as 1 or 0. The decoder context is created and closed within one
// call, so each stream starts from a fresh state.
Pcm theirDecode(const Bits& bits, const std::vector<bool>& erased) {
    bcg729DecoderChannelContextStruct* decoder = initBcg729DecoderChannel();
    const size_t frames = bits.size() / kCodedFrameBytes;
    Pcm out(frames * kFrameSize);
    for (size_t i = 0; i < frames; ++i) {
        bcg729Decoder(decoder, bits.data() + i * kCodedFrameBytes, kCodedFrameBytes,
                      erased[i] ? 1 : 0, 0, 0, out.data() + i * kFrameSize);
    }
    closeBcg729DecoderChannel(decoder);
    return out;
}

// Reference first, decoded copy second: the segmental SNR is taken at the best alignment between
// the two.
double snrAgainst(const Pcm& reference, const Pcm& copy) {
    return testing::segmentalSnrBestAlignment(reference, copy).segmentalDb;
}

// The longest run of samples pinned at either end of the 16-bit range.
int longestFullScaleRun(const Pcm& samples) {
    int longest = 0, run = 0;
    for (int16_t s : samples) {
        // The run restarts at 0 on any sample that is not 32767 or -32768.
        run = (s == 32767 || s == -32768) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// Columns: their coder end to end, ours end to end, our bits through their decoder, the two
// decoders on their bits, and our bits with losses through each decoder.
TEST(Interop, MatchesAnIndependentImplementationOnSpeech) {
    std::printf("\n%-24s %9s %9s %9s %9s %9s %9s\n", "fixture (seg. SNR, dB)", "bcg/bcg", "our/our",
                "our/bcg", "decoders", "lost:bcg", "lost:our");
    for (const std::string& name : fixtures::speechFixtureNames()) {
        const Pcm speech = fixtures::loadSpeechFixture(name);
        // More than 300 frames (over 48000 samples) per fixture keeps the segmental figures from
        // resting on a few frames.
        ASSERT_GT(frameCount(speech), 300u) << name;
        const size_t frames = frameCount(speech);
        const std::vector<bool> none(frames, false);
        std::vector<bool> lost(frames, false);
        // The fixed seed gives the same loss pattern on every run, about one frame in ten, and
        // both decoders get the same pattern.
        std::mt19937 random(2024);
        for (size_t i = 0; i < frames; ++i) lost[i] = random() % 10 == 0;

        const Bits ourBits = ourEncode(speech);
        const Bits theirBits = theirEncode(speech);
        const Decoded ours = ourDecode(ourBits, none);
        const double theirsEndToEnd = snrAgainst(speech, theirDecode(theirBits, none));
        const double oursEndToEnd = snrAgainst(speech, ours.samples);
        const double ourBitsTheirDecoder = snrAgainst(speech, theirDecode(ourBits, none));
        // Their bitstream through both decoders: our output against theirs, aligned within a few
        // samples (the two decoders have the same delay).
        const Pcm theirOutput = theirDecode(theirBits, none);
        // The third argument limits the alignment search to 8 samples.
        const double decodersAgree = testing::segmentalSnrBestAlignment(
                                         theirOutput, ourDecode(theirBits, none).samples, 8, true)
                                         .segmentalDb;
        // The same frames lost for both decoders of our bitstream.
        const double theirsLost = snrAgainst(speech, theirDecode(ourBits, lost));
        const Decoded oursLost = ourDecode(ourBits, lost);
        const double oursLostSnr = snrAgainst(speech, oursLost.samples);

        std::printf("%-24s %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f\n", name.c_str(), theirsEndToEnd,
                    oursEndToEnd, ourBitsTheirDecoder, decodersAgree, theirsLost, oursLostSnr);
        // The property key is the fixture name up to its first dot, for example "human_voice" for
        // "human_voice.wav".
        const std::string key = name.substr(0, name.find('.'));
        RecordProperty(key + "_bcg_bcg_db", std::to_string(theirsEndToEnd));
        RecordProperty(key + "_ours_ours_db", std::to_string(oursEndToEnd));
        RecordProperty(key + "_ours_bcg_db", std::to_string(ourBitsTheirDecoder));
        RecordProperty(key + "_decoders_db", std::to_string(decodersAgree));
        RecordProperty(key + "_lost_bcg_db", std::to_string(theirsLost));
        RecordProperty(key + "_lost_ours_db", std::to_string(oursLostSnr));

        // Our coder may fall at most 0.5 dB below theirs end to end, and 1 dB when our bits go
        // through their decoder.
        EXPECT_GE(oursEndToEnd, theirsEndToEnd - 0.5) << name;
        EXPECT_GE(ourBitsTheirDecoder, theirsEndToEnd - 1.0) << name;
        // Fed the same bits, the two decoders must agree to within a segmental SNR of at least 15
        // dB.
        EXPECT_GE(decodersAgree, 15.0) << name;
        EXPECT_GE(oursLostSnr, theirsLost - 1.0) << name;
        EXPECT_TRUE(ours.allFinite && oursLost.allFinite) << name;
        // Four or more consecutive samples pinned at full scale in the lossy output fail the test.
        EXPECT_LT(longestFullScaleRun(oursLost.samples), 4) << name;
    }
}

}  // namespace
}  // namespace jov::codec
