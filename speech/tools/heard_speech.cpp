// The call of two peer processes and the cross-correlation that finds the microphone in the
// speaker.
#include "heard_speech.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/wav_format.h"
#include "platform/process/child_process.h"

namespace jov::speech::measure {

using namespace std::chrono_literals;

// Each start position is scored by the product with the piece divided by the square root of both
// energies, so a quieter copy of the same shape still scores near 1; an empty range returns the
// default Match with position 0 and strength 0.
Match bestMatch(std::span<const int16_t> piece, std::span<const int16_t> heard, long from,
                long to) {
    from = std::max(from, 0L);
    // Keeps each window inside `heard`: with 1000 heard samples and a 320-sample piece, the last
    // start tried is 679.
    to = std::min(to, static_cast<long>(heard.size()) - static_cast<long>(piece.size()));
    double pieceEnergy = 0;
    for (int16_t s : piece) pieceEnergy += static_cast<double>(s) * s;
    std::vector<double> strength;
    for (long at = from; at < to; ++at) {
        double product = 0, energy = 0;
        for (size_t i = 0; i < piece.size(); ++i) {
            const double h = heard[static_cast<size_t>(at) + i];
            product += piece[i] * h;
            energy += h * h;
        }
        // A silent stretch of `heard` scores 0 instead of dividing by zero.
        strength.push_back(energy > 0 ? product / std::sqrt(pieceEnergy * energy) : 0);
    }
    if (strength.empty()) return {};
    const size_t peak =
        static_cast<size_t>(std::max_element(strength.begin(), strength.end()) - strength.begin());
    double offset = 0;
    // The refinement needs a neighbour on each side, and only a negative curve (a real top) moves
    // it: left 0.8, middle 1.0, right 0.9 give curve -0.3 and offset +0.17 towards the right.
    if (peak > 0 && peak + 1 < strength.size()) {
        const double left = strength[peak - 1], middle = strength[peak], right = strength[peak + 1];
        const double curve = left - 2 * middle + right;
        if (curve < 0) offset = 0.5 * (left - right) / curve;
    }
    // The position counts from the start of `heard`, not from `from`; the strength is the
    // unrefined peak height.
    return {static_cast<double>(from) + static_cast<double>(peak) + offset, strength[peak]};
}

std::optional<Recording> recordCall(std::span<const int16_t> microphone,
                                    const testing::LoopbackSocket& a,
                                    const testing::LoopbackSocket& b, CallPorts ports,
                                    const std::filesystem::path& directory, std::string& error) {
    const std::string micPath = (directory / "microphone.wav").string(),
                      speakerPath = (directory / "heard.wav").string();
    if (!audio::writeWavFile(micPath, {1, 8000, 16},
                             std::vector<int16_t>(microphone.begin(), microphone.end()), error)) {
        return std::nullopt;
    }
    // The peers run at 8 kHz, so the sample count over 8000 is the play time.
    const double seconds = static_cast<double>(microphone.size()) / 8000;
    // The rest of the first line that starts with `prefix`.
    const auto valueAfter = [](process::ChildProcess& child, const std::string& prefix) {
        auto line = child.readLineStartingWith(prefix, 30s);
        if (line) line->erase(0, prefix.size());
        return line;
    };
    // B gets one second more than A, so its speaker keeps recording after A's last packet arrives.
    process::ChildProcess listener(testing::speechPeer(
        {"--id", "2", "--peer-id", "1", "--peer-port", std::to_string(ports.bSendsTo), "--socket",
         std::to_string(b.fd()), "--seconds", std::to_string(seconds + 1.5)},
        {"JOV_AUDIO_INPUT=null", "JOV_AUDIO_OUTPUT=wav:" + speakerPath}, b.fd()));
    const auto speakerStart = valueAfter(listener, "speaker-start-ns ");
    // A is only started once B can receive, so the first bursts are not lost.
    listener.readLineStartingWith("ready", 30s);
    process::ChildProcess talker(testing::speechPeer(
        {"--id", "1", "--peer-id", "2", "--peer-port", std::to_string(ports.aSendsTo), "--socket",
         std::to_string(a.fd()), "--seconds", std::to_string(seconds + 0.5)},
        {"JOV_AUDIO_INPUT=wav:" + micPath, "JOV_AUDIO_OUTPUT=null"}, a.fd()));
    const auto micStart = valueAfter(talker, "microphone-start-ns ");
    const auto talkerEnd = talker.wait(std::chrono::seconds(static_cast<int>(seconds) + 60));
    const auto listenerEnd = listener.wait(60s);
    // Both start times are needed to put the two files on one time line.
    if (!speakerStart || !micStart || talkerEnd != 0 || listenerEnd != 0) {
        error = "the peers did not run to their end";
        return std::nullopt;
    }
    auto wav = audio::readWavFile(speakerPath, error);
    if (!wav) return std::nullopt;
    return Recording{std::move(wav->samples), std::stoll(*micStart), std::stoll(*speakerStart)};
}

Heard findHeard(std::span<const int16_t> microphone, size_t at, size_t length,
                const Recording& recording, double minDelayMs, double maxDelayMs) {
    // Sample n of the microphone entered at micStart + n / 8 ms, sample j of the speaker left at
    // speakerStart + j / 8 ms: the delay of a match at j is speakerAfterMic + (j - n) / 8.
    const double offsetMs = recording.speakerAfterMicMs();
    // With the speaker file starting 20 ms after the microphone file, at = 1600 and delays 0 to
    // 410 ms, the search covers starts 1440 to 4720.
    const long earliest = static_cast<long>(at) + std::lround((minDelayMs - offsetMs) * 8);
    const long latest = static_cast<long>(at) + std::lround((maxDelayMs - offsetMs) * 8);
    const Match match =
        bestMatch(microphone.subspan(at, length), recording.heard, earliest, latest);
    // A match at 1760 gives 20 + 160 / 8 = 40 ms of delay.
    return {offsetMs + (match.position - static_cast<double>(at)) / 8.0, match.strength,
            std::lround(match.position)};
}

}  // namespace jov::speech::measure
