// The relay between two speech peers, and the piece-by-piece alignment of what was heard.
#include "speech_link.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/audio/wav_format.h"
#include "platform/testing/speech_quality.h"
#include "speech/tools/heard_speech.h"
#include "tools/netimpair/udp_relay.h"

namespace jov::netimpair {
namespace {

namespace fs = std::filesystem;
using speech::measure::findHeard;

constexpr size_t kPiece = 1600;     // 200 ms: five coded blocks
constexpr double kVoicedRms = 300;  // quieter pieces are pauses, held back by the detector
constexpr double kLongestDelayMs = 1500;
constexpr double kDelayWanderMs = 120;  // a piece is first looked for this near the last one
constexpr double kHeardFarStrength = 0.7;
constexpr long kLagSlack = 2;  // samples either side of a match tried for its SNR

bool voiced(std::span<const int16_t> piece) {
    double energy = 0;
    for (int16_t s : piece) energy += static_cast<double>(s) * s;
    return std::sqrt(energy / static_cast<double>(piece.size())) >= kVoicedRms;
}

}  // namespace

std::optional<std::vector<int16_t>> recordedVoice(int times, double pauseSeconds,
                                                  std::string& error) {
    const auto voice = audio::readWavFile(JOV_HUMAN_VOICE, error);
    if (!voice) return std::nullopt;
    std::vector<int16_t> speech;
    for (int i = 0; i < times; ++i) {
        if (i > 0) speech.resize(speech.size() + static_cast<size_t>(pauseSeconds * 8000), 0);
        speech.insert(speech.end(), voice->samples.begin(), voice->samples.end());
    }
    return speech;
}

std::optional<double> SpeechLinkReport::medianDelayMs(double from, double to) const {
    std::vector<double> delays;
    for (const SpeechPiece& piece : pieces) {
        if (piece.strength >= kHeardStrength && piece.relaySeconds >= from &&
            piece.relaySeconds < to) {
            delays.push_back(piece.delayMs);
        }
    }
    if (delays.empty()) return std::nullopt;
    std::nth_element(delays.begin(), delays.begin() + static_cast<long>(delays.size() / 2),
                     delays.end());
    return delays[delays.size() / 2];
}

namespace {

// The call on two sockets, each member sending where `ports` says; pieces timed on the relay's
// clock, or from A's microphone's start when there is no relay.
std::optional<SpeechLinkReport> callAndScore(std::span<const int16_t> speech,
                                             const speech::testing::LoopbackSocket& a,
                                             const speech::testing::LoopbackSocket& b,
                                             speech::measure::CallPorts ports,
                                             const UdpRelay* relay, std::string& error) {
    const fs::path directory =
        fs::temp_directory_path() / ("jov_netimpair_speech_" + std::to_string(::getpid()));
    fs::create_directories(directory);
    const auto call = speech::measure::recordCall(speech, a, b, ports, directory, error);
    fs::remove_all(directory);
    if (!call) return std::nullopt;
    const double micStart = relay ? secondsOnRelayClock(call->microphoneStartNs, *relay) : 0;
    return scoreHeard(speech, *call, micStart, kLongestDelayMs);
}

}  // namespace

std::optional<SpeechLinkReport> measureSpeechLink(const Conditions& conditions,
                                                  std::span<const int16_t> speech,
                                                  std::string& error) {
    speech::testing::LoopbackSocket a, b;
    RelaySettings settings;
    settings.memberA = Address{speech::testing::loopbackAddress(), a.port()};
    settings.memberB = Address{speech::testing::loopbackAddress(), b.port()};
    settings.impairBothWays(conditions);
    const auto relay = UdpRelay::start(settings, error);
    if (!relay) return std::nullopt;
    return callAndScore(speech, a, b, {relay->portA(), relay->portB()}, relay.get(), error);
}

std::optional<SpeechLinkReport> measureSpeechDirect(std::span<const int16_t> speech,
                                                    std::string& error) {
    speech::testing::LoopbackSocket a, b;
    return callAndScore(speech, a, b, {b.port(), a.port()}, nullptr, error);
}

double secondsOnRelayClock(int64_t steadyNs, const UdpRelay& relay) {
    const auto started =
        std::chrono::duration_cast<std::chrono::nanoseconds>(relay.started().time_since_epoch());
    return static_cast<double>(steadyNs - started.count()) / 1e9;
}

SpeechLinkReport scoreHeard(std::span<const int16_t> speech, const speech::measure::Recording& call,
                            double micOnRelayClock, double longestDelayMs) {
    SpeechLinkReport report;
    double weightedDb = 0;
    size_t segments = 0;
    std::optional<double> lastDelayMs;
    for (size_t at = 0; at + kPiece <= speech.size(); at += kPiece) {
        const auto piece = speech.subspan(at, kPiece);
        if (!voiced(piece)) continue;
        auto heard = lastDelayMs
                         ? findHeard(speech, at, kPiece, call, *lastDelayMs - kDelayWanderMs,
                                     *lastDelayMs + kDelayWanderMs)
                         : speech::measure::Heard{};
        if (heard.strength < kHeardStrength) {
            // Speech resembles itself here and there: a match far from the last delay must be
            // stronger to count.
            heard = findHeard(speech, at, kPiece, call, 0, longestDelayMs);
            if (lastDelayMs && heard.strength < kHeardFarStrength) heard.strength = 0;
        }
        SpeechPiece result;
        result.relaySeconds = micOnRelayClock + static_cast<double>(at) / 8000;
        result.delayMs = heard.delayMs;
        result.strength = heard.strength;
        // A piece not heard is scored where it should have been: after the last delay found.
        long position = heard.position;
        if (heard.strength >= kHeardStrength) {
            lastDelayMs = heard.delayMs;
            ++report.heard;
        } else if (lastDelayMs) {
            position =
                static_cast<long>(at) + std::lround((*lastDelayMs - call.speakerAfterMicMs()) * 8);
        }
        // The match's position is rounded to a sample; the best of its neighbours is taken.
        testing::SnrResult snr{-1e9, 0, 0};
        for (long lag = -kLagSlack; lag <= kLagSlack; ++lag) {
            const long start = position + lag;
            if (start < 0 || static_cast<size_t>(start) >= call.heard.size()) continue;
            const auto copy = std::span(call.heard).subspan(static_cast<size_t>(start));
            const auto tried =
                testing::segmentalSnr(piece, copy.first(std::min(copy.size(), kPiece)), 0);
            if (tried.segments > 0 && tried.segmentalDb > snr.segmentalDb) snr = tried;
        }
        result.segmentalDb = snr.segmentalDb;
        result.segments = snr.segments;
        // A piece that fell off the end of the recording counts as lost.
        if (snr.segments == 0) {
            result.segments = kPiece / 80;
            result.segmentalDb = -10;
        }
        weightedDb += result.segmentalDb * static_cast<double>(result.segments);
        segments += result.segments;
        report.pieces.push_back(result);
    }
    report.segmentalDb = segments ? weightedDb / static_cast<double>(segments) : 0;
    return report;
}

}  // namespace jov::netimpair
