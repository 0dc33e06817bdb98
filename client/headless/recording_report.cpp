// The report on a recording.
#include "client/headless/recording_report.h"

#include <cmath>
#include <cstdio>

namespace jov::headless {

namespace {

constexpr double kFullScale = 32768.0;
constexpr double kVoiceThresholdDbfs = -45.0;

// Levels are relative to the int16 full scale: a mean square of 0 gives the -120 floor, and a
// steady amplitude of 184 gives about -45 dBFS.
double dbfs(double meanSquare) {
    return meanSquare > 0 ? 10.0 * std::log10(meanSquare / (kFullScale * kFullScale)) : -120.0;
}

}  // namespace

RecordingReport describeRecording(std::span<const int16_t> samples, int sampleRate) {
    RecordingReport report;
    if (sampleRate <= 0) return report;
    report.seconds = static_cast<double>(samples.size()) / sampleRate;
    // At 8000 Hz a block is 320 samples. A rate below 25 gives a block of 0, which stops the loop
    // at once, and any tail shorter than a block is left out.
    const size_t block = static_cast<size_t>(sampleRate) / 25;  // 40 ms
    double voicedEnergy = 0;
    size_t voicedSamples = 0;
    for (size_t at = 0; block > 0 && at + block <= samples.size(); at += block) {
        double energy = 0;
        for (size_t k = at; k < at + block; ++k) energy += double(samples[k]) * samples[k];
        if (dbfs(energy / block) < kVoiceThresholdDbfs) continue;
        voicedEnergy += energy;
        voicedSamples += block;
    }
    report.voiceSeconds = static_cast<double>(voicedSamples) / sampleRate;
    // The level is the RMS over the voiced blocks only, so silence between words does not lower
    // it.
    if (voicedSamples > 0) report.levelDbfs = dbfs(voicedEnergy / voicedSamples);
    return report;
}

std::string reportLine(const RecordingReport& r) {
    char line[128];
    if (r.voiceSeconds <= 0) {
        std::snprintf(line, sizeof line, "heard %.2f s, no voice", r.seconds);
    } else {
        std::snprintf(line, sizeof line, "heard %.2f s, voice in %.2f s, level %.1f dBFS",
                      r.seconds, r.voiceSeconds, r.levelDbfs);
    }
    return line;
}

}  // namespace jov::headless
