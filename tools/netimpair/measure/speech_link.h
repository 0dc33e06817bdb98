// Speech over an impaired link: two speech_peer processes with the relay between them, and what
// B heard of A's microphone piece by piece: its segmental SNR and its mouth-to-ear delay.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "speech/tools/heard_speech.h"
#include "tools/netimpair/impairment_schedule.h"

namespace jov::netimpair {

// The recorded voice of the codec's tests, `times` times, with `pauseSeconds` of silence
// between; 8 kHz.
std::optional<std::vector<int16_t>> recordedVoice(int times, double pauseSeconds,
                                                  std::string& error);

struct SpeechPiece {
    double relaySeconds = 0;  // when the piece entered A's microphone, on the relay's clock
    double delayMs = 0;       // mouth to ear, where it was found
    double strength = 0;      // of the match: below kHeardStrength it was not heard
    double segmentalDb = 0;   // of what B heard of it against what A said
    size_t segments = 0;      // 10 ms segments that counted
};

constexpr double kHeardStrength = 0.5;

struct SpeechLinkReport {
    std::vector<SpeechPiece> pieces;  // the voiced 200 ms pieces of the microphone, in order
    double segmentalDb = 0;           // over all of them
    size_t heard = 0;                 // pieces found in what B heard

    // The median delay of the pieces heard that entered the microphone in [from, to) seconds of
    // the relay's clock; nothing when none was heard there.
    std::optional<double> medianDelayMs(double from, double to) const;
};

class UdpRelay;

// What B heard of `speech`, piece by piece: each voiced piece is looked for near the delay of
// the last one found (first and after a loss, anywhere up to `longestDelayMs`), and scored
// where it was found or, when it was not, where it should have been.
SpeechLinkReport scoreHeard(std::span<const int16_t> speech, const speech::measure::Recording& call,
                            double micOnRelayClock, double longestDelayMs);

// A steady-clock time in seconds after the relay started.
double secondsOnRelayClock(int64_t steadyNs, const UdpRelay& relay);

// A talks `speech` to B through a relay with `conditions` both ways (the way back with other
// draws; it carries nothing here, since B is silent).
std::optional<SpeechLinkReport> measureSpeechLink(const Conditions& conditions,
                                                  std::span<const int16_t> speech,
                                                  std::string& error);

// The same call with no relay: A and B send straight to each other over loopback, so that only
// the network's own conditions apply (the kernel's netem, for one). Pieces are timed from A's
// microphone's start.
std::optional<SpeechLinkReport> measureSpeechDirect(std::span<const int16_t> speech,
                                                    std::string& error);

}  // namespace jov::netimpair
