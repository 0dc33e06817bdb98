// netimpair_bench: speech and video through the impairment relay, one row per condition (not a
// test; figures for people).
//
//   netimpair_bench [--seed N] [--only speech|video|audio]
//
// Speech: two speech_peer processes, the codec's recorded voice three times from A's microphone
// file to B's speaker file; segmental SNR of each 200 ms piece against what A said, where
// cross-correlation found it, and the mouth-to-ear delay. Video: two wvvideo-peer processes,
// the synthetic camera at 352x288 and rate 15 (with its 30 frames a second the rate rule sends
// every third frame); pictures drawn and the freezes between them.
// The meeting audio engine: two audio_peer processes with the same voice, scored the same way
// (its delays carry an offset of a few tens of milliseconds: see measureAudioLink).
// Each condition applies both ways; the outage is 2 s from 8 s after the relay started.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/netimpair/measure/audio_link.h"
#include "tools/netimpair/measure/speech_link.h"
#include "tools/netimpair/measure/video_link.h"

namespace {

using namespace jov::netimpair;

constexpr double kOutageStart = 8.0, kOutageLength = 2.0;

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

using SpeechMeasure = std::optional<SpeechLinkReport> (*)(const Conditions&,
                                                          std::span<const int16_t>, std::string&);

bool speechTable(const char* engine, SpeechMeasure measure, const std::vector<Row>& rows,
                 std::span<const int16_t> voice) {
    std::printf(
        "\n%s\n\n| condition | segmental SNR | drop vs clean | 200 ms pieces heard | "
        "mouth-to-ear median before / after the outage's time |\n|---|---|---|---|---|\n",
        engine);
    std::optional<double> cleanDb;
    const double outageEnd = kOutageStart + kOutageLength;
    for (const Row& row : rows) {
        std::string error;
        const auto report = measure(row.conditions, voice, error);
        if (!report) {
            std::fprintf(stderr, "netimpair_bench: %s: %s: %s\n", engine, row.name, error.c_str());
            return false;
        }
        if (!cleanDb) cleanDb = report->segmentalDb;
        std::printf("| %s | %.1f dB | %.1f dB | %zu of %zu | %s / %s |\n", row.name,
                    report->segmentalDb, *cleanDb - report->segmentalDb, report->heard,
                    report->pieces.size(),
                    orDash(report->medianDelayMs(0, kOutageStart), "%.0f ms").c_str(),
                    orDash(report->medianDelayMs(outageEnd + 1, 1e9), "%.0f ms").c_str());
        std::fflush(stdout);
    }
    return true;
}

bool videoTable(const std::vector<Row>& rows) {
    VideoLinkSettings video;
    video.seconds = 20;  // room for two key-frame intervals after the outage
    std::printf(
        "\nwvvideo (wvvideo-peer, synthetic camera, size code %d, rate %u, "
        "%.0f s)\n\n| condition | first picture | pictures drawn | longest freeze | freeze "
        "across the outage (pictures back after the link) |\n|---|---|---|---|---|\n",
        video.sizeCode, video.rate, video.seconds);
    for (const Row& row : rows) {
        std::string error;
        const auto report = measureVideoLink(row.conditions, video, error);
        if (!report) {
            std::fprintf(stderr, "netimpair_bench: video: %s: %s\n", row.name, error.c_str());
            return false;
        }
        std::string acrossOutage = "-";
        if (!row.conditions.outages.empty()) {
            const auto freeze = report->freezeAround(kOutageStart + kOutageLength);
            acrossOutage = freeze ? orDash(freeze->gapMs, "%.0f ms") + " (" +
                                        orDash(freeze->resumedAfterMs, "%.0f ms") + ")"
                                  : "never came back";
        }
        if (report->shownSeconds.empty()) {
            std::printf("| %s | none | 0 | the whole run | - |\n", row.name);
            continue;
        }
        // The first picture is the first key frame: the next ones follow every 5 x rate frames.
        std::printf("| %s | %.2f s | %zu | %.0f ms | %s |\n", row.name,
                    report->shownSeconds.front(), report->shownSeconds.size(),
                    report->longestFreezeMs, acrossOutage.c_str());
        std::fflush(stdout);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t seed = 1;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
        if (option == "--only") only = argv[i + 1];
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
    const std::vector<Row> rows = {
        {"clean", lossOf(0)},       {"2 % loss", lossOf(0.02)},        {"10 % loss", lossOf(0.1)},
        {"20 % loss", lossOf(0.2)}, {"30 ms +- 20 ms jitter", jitter}, {"2 s outage", outage}};

    std::string error;
    const auto voice = recordedVoice(3, 0.5, error);
    if (!voice) {
        std::fprintf(stderr, "netimpair_bench: %s\n", error.c_str());
        return 1;
    }
    const auto wanted = [&only](const char* table) { return only.empty() || only == table; };
    if (wanted("speech") &&
        !speechTable("wvspeech (speech_peer)", &measureSpeechLink, rows, *voice)) {
        return 1;
    }
    if (wanted("video") && !videoTable(rows)) return 1;
    if (wanted("audio") &&
        !speechTable("wvaudio (audio_peer; delays with an offset of a few tens of ms)",
                     &measureAudioLink, rows, *voice)) {
        return 1;
    }
    return 0;
}
