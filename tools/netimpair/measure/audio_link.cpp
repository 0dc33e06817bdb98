// Two audio_peer processes with the relay between them.
#include "audio_link.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "audio/tests/audio_peer_options.h"
#include "platform/audio/wav_format.h"
#include "platform/process/child_process.h"
#include "speech/tests/test_support.h"
#include "tools/netimpair/udp_relay.h"

namespace jov::netimpair {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using speech::testing::LoopbackSocket;

// Each peer's "add" command names the other member's id, so A's id goes to the listener and B's id
// goes to the talker.
constexpr uint32_t kIdA = 10001, kIdB = 20002;

// These are the same steady-clock nanoseconds that secondsOnRelayClock measures against the
// relay's start.
int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One audio_peer, driven line by line.
class AudioPeer {
  public:
    AudioPeer(uint32_t id, const LoopbackSocket& socket, std::vector<std::string> environment)
        : process_(wvaudio::testing::audioPeerOptions(id, socket, std::move(environment))) {}
    bool ready() { return process_.readLineStartingWith("ready", 30s).has_value(); }
    // The reply must match exactly, such as "add 1"; a timeout or any other text gives false.
    bool command(const std::string& line, const std::string& expected) {
        process_.write(line + "\n");
        return process_.readLine(30s) == expected;
    }
    // This succeeds only when the peer answers "stop 1" and then exits with status 0 within 30 s.
    bool stop() { return command("stop", "stop 1") && process_.wait(30s) == 0; }

  private:
    process::ChildProcess process_;
};

}  // namespace

std::optional<SpeechLinkReport> measureAudioLink(const Conditions& conditions,
                                                 std::span<const int16_t> speech,
                                                 std::string& error) {
    LoopbackSocket a, b;
    RelaySettings settings;
    settings.memberA = Address{speech::testing::loopbackAddress(), a.port()};
    settings.memberB = Address{speech::testing::loopbackAddress(), b.port()};
    settings.impairBothWays(conditions);
    const auto relay = UdpRelay::start(settings, error);
    if (!relay) return std::nullopt;

    // The directory is named by pid so parallel runs don't share files; it is removed at the end
    // whether or not the peers ran.
    const fs::path directory =
        fs::temp_directory_path() / ("jov_netimpair_audio_" + std::to_string(::getpid()));
    fs::create_directories(directory);
    const std::string micPath = (directory / "microphone.wav").string(),
                      speakerPath = (directory / "heard.wav").string();
    speech::measure::Recording recording;
    bool ran = audio::writeWavFile(micPath, {1, 8000, 16},
                                   std::vector<int16_t>(speech.begin(), speech.end()), error);
    if (ran) {
        // The listener starts before the talker so it is taking packets before any speech is sent;
        // its speaker start is taken as the moment it answered "ready".
        AudioPeer listener(kIdB, b,
                           {"JOV_AUDIO_INPUT=null", "JOV_AUDIO_OUTPUT=wav:" + speakerPath});
        ran = listener.ready();
        recording.speakerStartNs = steadyNs();
        ran = ran &&
              listener.command("add " + std::to_string(kIdA) + " " + std::to_string(relay->portB()),
                               "add 1");
        AudioPeer talker(kIdA, a, {"JOV_AUDIO_INPUT=wav:" + micPath, "JOV_AUDIO_OUTPUT=null"});
        ran = ran && talker.ready();
        recording.microphoneStartNs = steadyNs();
        ran = ran &&
              talker.command("add " + std::to_string(kIdB) + " " + std::to_string(relay->portA()),
                             "add 1");
        // The sample count divided by 8 gives milliseconds at 8000 Hz; for example, 24000 samples
        // wait 3000 ms plus 1500 ms for the tail to arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(speech.size() / 8) + 1500ms);
        // stop() is called before the ran check, so both peers are stopped even after an earlier
        // failure.
        ran = talker.stop() && ran;
        ran = listener.stop() && ran;
        if (!ran) error = "the audio peers did not run to their end";
    }
    if (ran) {
        auto wav = audio::readWavFile(speakerPath, error);
        ran = wav.has_value();
        if (wav) recording.heard = std::move(wav->samples);
    }
    fs::remove_all(directory);
    if (!ran) return std::nullopt;
    return scoreHeard(speech, recording, secondsOnRelayClock(recording.microphoneStartNs, *relay),
                      3000);
}

}  // namespace jov::netimpair
