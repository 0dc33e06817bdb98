// What the headless client says about its recording when it ends: how long it is, for how long
// a voice was heard in it, and how loud that voice was.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace jov::headless {

struct RecordingReport {
    double seconds = 0;       // the whole recording
    double voiceSeconds = 0;  // 40 ms blocks louder than -45 dBFS
    double levelDbfs = -120;  // RMS level over those blocks
};

RecordingReport describeRecording(std::span<const int16_t> samples, int sampleRate = 8000);

// "heard 12.30 s, voice in 4.12 s, level -23.5 dBFS" (or "..., no voice").
std::string reportLine(const RecordingReport& report);

}  // namespace jov::headless
