// The engines through the relay: speech stays intelligible at 10 % loss (on the speech engine and
// on the meeting audio engine), and after a 2 s outage
// both speech and video come back, speech without a longer delay than before. The figures of
// each condition are the bench's (netimpair_bench); the bounds here are loose on purpose.
#include <gtest/gtest.h>

#include "tools/netimpair/measure/audio_link.h"
#include "tools/netimpair/measure/speech_link.h"
#include "tools/netimpair/measure/video_link.h"

namespace jov::netimpair {
namespace {

size_t heardBetween(const SpeechLinkReport& report, double from, double to) {
    size_t heard = 0;
    for (const SpeechPiece& piece : report.pieces) {
        heard += piece.relaySeconds >= from && piece.relaySeconds < to &&
                 piece.strength >= kHeardStrength;
    }
    return heard;
}

// The two engines that carry speech, one test each (a call of each takes a few seconds).
struct SpeechEngine {
    const char* name;
    std::optional<SpeechLinkReport> (*measure)(const Conditions&, std::span<const int16_t>,
                                               std::string&);
};

void PrintTo(const SpeechEngine& engine, std::ostream* out) {
    *out << engine.name;
}

class SpeechOverLoss : public ::testing::TestWithParam<SpeechEngine> {};

TEST_P(SpeechOverLoss, TenPercentLossLeavesSpeechIntelligible) {
    const SpeechEngine& engine = GetParam();
    std::string error;
    const auto voice = recordedVoice(1, 0, error);
    ASSERT_TRUE(voice) << error;
    const auto clean = engine.measure({}, *voice, error);
    ASSERT_TRUE(clean) << error;
    Conditions lossy;
    lossy.lossRate = 0.1;
    lossy.seed = 5;
    const auto lost = engine.measure(lossy, *voice, error);
    ASSERT_TRUE(lost) << error;

    ASSERT_GT(clean->pieces.size(), 10u);
    EXPECT_GE(clean->heard, clean->pieces.size() * 8 / 10) << "the clean link lost speech";
    EXPECT_GE(lost->heard, lost->pieces.size() / 2);
    EXPECT_LT(clean->segmentalDb - lost->segmentalDb, 6.0)
        << "clean " << clean->segmentalDb << " dB, 10 % loss " << lost->segmentalDb << " dB";
}

INSTANTIATE_TEST_SUITE_P(ImpairedLink, SpeechOverLoss,
                         ::testing::Values(SpeechEngine{"wvspeech", &measureSpeechLink},
                                           SpeechEngine{"wvaudio", &measureAudioLink}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImpairedLink, SpeechComesBackAfterATwoSecondOutageWithoutMoreDelay) {
    std::string error;
    const auto voice = recordedVoice(2, 0.3, error);
    ASSERT_TRUE(voice) << error;
    Conditions outage;
    outage.outages = {{3500, 2000}};
    const auto report = measureSpeechLink(outage, *voice, error);
    ASSERT_TRUE(report) << error;

    // Pieces said in the outage (allowing for the time they take to reach the relay) are lost.
    EXPECT_EQ(heardBetween(*report, 3.6, 5.2), 0u) << "the outage let speech through";
    EXPECT_GE(heardBetween(*report, 6.5, 1e9), 5u) << "speech did not come back";
    const auto before = report->medianDelayMs(0, 3.5);
    const auto after = report->medianDelayMs(6.5, 1e9);
    ASSERT_TRUE(before && after);
    // A queue that kept what piled up would add about the outage's length.
    EXPECT_LT(*after, *before + 250) << "before " << *before << " ms, after " << *after << " ms";
}

TEST(ImpairedLink, VideoPicturesComeBackAfterATwoSecondOutage) {
    Conditions outage;
    outage.outages = {{3000, 2000}};
    VideoLinkSettings video;
    video.seconds = 12;
    std::string error;
    const auto report = measureVideoLink(outage, video, error);
    ASSERT_TRUE(report) << error;

    const auto& shown = report->shownSeconds;
    EXPECT_GT(std::count_if(shown.begin(), shown.end(), [](double s) { return s < 3; }), 3)
        << "no pictures before the outage";
    EXPECT_EQ(
        std::count_if(shown.begin(), shown.end(), [](double s) { return s > 3.2 && s < 4.9; }), 0)
        << "pictures during the outage";
    const auto freeze = report->freezeAround(5.0);
    ASSERT_TRUE(freeze) << "no picture after the outage";
    // Pictures come back with the next key frame, at most one key-frame interval (5 s) later;
    // a loaded machine may stretch it.
    EXPECT_LT(freeze->resumedAfterMs, 7500);
    EXPECT_GT(std::count_if(shown.begin(), shown.end(), [](double s) { return s > 5; }), 3);
}

}  // namespace
}  // namespace jov::netimpair
