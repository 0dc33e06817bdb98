// netimpair_bench: speech and video through the impairment relay, one row per condition (not a
// test; figures for people).
//
//   netimpair_bench [--seed N]
//
// Speech: two speech_peer processes, the codec's recorded voice three times from A's microphone
// file to B's speaker file; segmental SNR of each 200 ms piece against what A said, where
// cross-correlation found it, and the mouth-to-ear delay. Video: two wvvideo-peer processes,
// the synthetic camera at 15 frames a second; pictures drawn and the freezes between them.
// The meeting audio engine: two audio_peer processes with the same voice, scored the same way
// (its delays carry an offset of a few tens of milliseconds: see measureAudioLink).
// Each condition applies both ways; the outage is 2 s from 5 s after the relay started.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "tools/netimpair/measure/audio_link.h"
#include "tools/netimpair/measure/speech_link.h"
#include "tools/netimpair/measure/video_link.h"

namespace {

using namespace jov::netimpair;

constexpr double kOutageStart = 5.0, kOutageLength = 2.0;

struct Row {
    const char* name;
    Conditions conditions;
};

std::string orDash(const std::optional<double>& value, const char* format) {
    if (!value) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, *value);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
    }
    const auto lossOf = [seed](double rate) {
        Conditions c;
        c.lossRate = rate;
        c.seed = seed;
        return c;
    };
    Conditions jitter;
    jitter.delayMs = 30;
    jitter.jitterMs = 20;
    jitter.seed = seed;
    Conditions outage;
    outage.outages = {
        {static_cast<int64_t>(kOutageStart * 1000), static_cast<int64_t>(kOutageLength * 1000)}};
    outage.seed = seed;
    const Row rows[] = {
        {"clean", lossOf(0)},       {"2 % loss", lossOf(0.02)},        {"10 % loss", lossOf(0.1)},
        {"20 % loss", lossOf(0.2)}, {"30 ms +- 20 ms jitter", jitter}, {"2 s outage", outage}};

    std::string error;
    const auto voice = recordedVoice(3, 0.5, error);
    if (!voice) {
        std::fprintf(stderr, "netimpair_bench: %s\n", error.c_str());
        return 1;
    }
    std::printf(
        "| condition | speech seg. SNR | drop vs clean | pieces heard | mouth-to-ear median "
        "(before / after outage) | pictures | longest freeze | freeze across outage (resumed "
        "after) | wvaudio seg. SNR (drop) | wvaudio delay before / after |\n"
        "|---|---|---|---|---|---|---|---|---|---|\n");
    std::optional<double> cleanDb, cleanAudioDb;
    for (const Row& row : rows) {
        const auto speech = measureSpeechLink(row.conditions, *voice, error);
        if (!speech) {
            std::fprintf(stderr, "netimpair_bench: %s: speech: %s\n", row.name, error.c_str());
            return 1;
        }
        if (!cleanDb) cleanDb = speech->segmentalDb;
        const double outageEnd = kOutageStart + kOutageLength;
        const auto before = speech->medianDelayMs(0, kOutageStart);
        const auto after = speech->medianDelayMs(outageEnd + 1, 1e9);

        VideoLinkSettings video;
        video.seconds = 14;
        const auto pictures = measureVideoLink(row.conditions, video, error);
        if (!pictures) {
            std::fprintf(stderr, "netimpair_bench: %s: video: %s\n", row.name, error.c_str());
            return 1;
        }
        std::string acrossOutage = "-";
        if (!row.conditions.outages.empty()) {
            const auto freeze = pictures->freezeAround(outageEnd);
            acrossOutage = freeze ? orDash(freeze->gapMs, "%.0f ms") + " (" +
                                        orDash(freeze->resumedAfterMs, "%.0f ms") + ")"
                                  : "never resumed";
        }
        const auto audio = measureAudioLink(row.conditions, *voice, error);
        if (!audio) {
            std::fprintf(stderr, "netimpair_bench: %s: wvaudio: %s\n", row.name, error.c_str());
            return 1;
        }
        if (!cleanAudioDb) cleanAudioDb = audio->segmentalDb;
        std::printf(
            "| %s | %.1f dB | %.1f dB | %zu of %zu | %s / %s | %zu | %.0f ms | %s "
            "| %.1f dB (%.1f dB) | %s / %s |\n",
            row.name, speech->segmentalDb, *cleanDb - speech->segmentalDb, speech->heard,
            speech->pieces.size(), orDash(before, "%.0f ms").c_str(),
            orDash(after, "%.0f ms").c_str(), pictures->shownSeconds.size(),
            pictures->longestFreezeMs, acrossOutage.c_str(), audio->segmentalDb,
            *cleanAudioDb - audio->segmentalDb,
            orDash(audio->medianDelayMs(0, kOutageStart), "%.0f ms").c_str(),
            orDash(audio->medianDelayMs(outageEnd + 1, 1e9), "%.0f ms").c_str());
        std::fflush(stdout);
    }
    return 0;
}
