// Measurements of speech that went through two speech_peer processes: the call itself (A talks
// from a WAV file, B's speaker goes to one), and where a stretch of A's microphone was heard in
// B's speaker by cross-correlation, with its mouth-to-ear delay.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "speech/tests/test_support.h"

namespace jov::speech::measure {

// Where `piece` best matches `heard` among the start positions [from, to): the normalised
// cross-correlation's highest peak, refined between samples by a parabola through it and its
// neighbours. The position, and the peak's height (1: the same shape).
struct Match {
    double position = 0;
    double strength = 0;
};
Match bestMatch(std::span<const int16_t> piece, std::span<const int16_t> heard, long from, long to);

// Where each member sends: straight to the other's socket, or to a relay between them.
struct CallPorts {
    uint16_t aSendsTo = 0;
    uint16_t bSendsTo = 0;
};

struct Recording {
    std::vector<int16_t> heard;     // B's speaker, 8 kHz
    int64_t microphoneStartNs = 0;  // steady clock: A's microphone file started here
    int64_t speakerStartNs = 0;     // and B's speaker file here
    double speakerAfterMicMs() const { return (speakerStartNs - microphoneStartNs) / 1e6; }
};

// Runs B (listening, id 2) and then A (talking, id 1) on the two lent sockets, A's microphone
// playing `microphone` (8 kHz), and returns what B's speaker played. Files go to `directory`.
std::optional<Recording> recordCall(std::span<const int16_t> microphone,
                                    const testing::LoopbackSocket& a,
                                    const testing::LoopbackSocket& b, CallPorts ports,
                                    const std::filesystem::path& directory, std::string& error);

// Where microphone[at, at + length) was heard, looked for with a mouth-to-ear delay between
// minDelayMs and maxDelayMs (not included): the delay and the match's strength (see bestMatch).
struct Heard {
    double delayMs = 0;
    double strength = 0;
    long position = 0;  // the sample of `heard` where it starts
};
Heard findHeard(std::span<const int16_t> microphone, size_t at, size_t length,
                const Recording& recording, double minDelayMs, double maxDelayMs);

}  // namespace jov::speech::measure
