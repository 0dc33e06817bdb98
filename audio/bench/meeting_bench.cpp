// audio_meeting_bench: mouth-to-ear latency and the receiver's CPU of a meeting on the audio
// conference engine, with 1 and with 7 audio_peer processes sending into one receiving
// audio_peer over loopback (WAV-file devices, the real codec); and, in the same run, the speech
// engine's figures from its own speech_bench program.
//
// Latency: the first sender's microphone file holds 20 ms tone bursts after silence; each burst's
// onset in the receiver's speaker file is put on the microphone's time line. The two time lines
// come from outside the processes, on this process's steady clock: the microphone's from the
// arrival of the sender's datagrams at a session of this process (block k cannot leave before
// the device's start plus (k + 1) periods), the speaker's from the growth of its file (tick k
// cannot write before start plus k periods). The least of these bounds is each device's start.
// CPU: the receiving process's CPU clock (all its threads) over a window in which all talk.
//
// JOV_BENCH_KEEP=1 keeps the WAV files in the temporary directory; JOV_BENCH_VERBOSE=1 prints
// the onsets on the microphone's time line.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/audio/wav_format.h"
#include "platform/bytes/byte_order.h"
#include "platform/process/child_process.h"
#include "speech/tests/test_support.h"

namespace jov::wvaudio {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using process::ChildProcess;
using speech::testing::LoopbackSocket;

constexpr double kSeconds = 6;           // of the marked sender's microphone file
constexpr double kBurstInterval = 0.57;  // longer than the delay; not a multiple of 40 ms
constexpr size_t kBurstSamples = 160;    // 20 ms of 1 kHz
constexpr double kSamplesPerMs = audio::kSampleRate / 1000.0;
constexpr auto kPeriod = 40ms;  // one device buffer
constexpr size_t kQueuedAtOpen = audio::kBufferSamples * audio::kBuffersInFlight;
constexpr uint32_t kReceiverId = 50000, kMarkedId = 50001, kObserverId = 59999;

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Nearest rank of a sorted list.
double percentile(const std::vector<double>& sorted, double p) {
    const auto rank = static_cast<size_t>(std::ceil(p / 100 * static_cast<double>(sorted.size())));
    return sorted[std::max<size_t>(rank, 1) - 1];
}

// Onsets: the first sample above a quarter of the loudest after 100 ms below it (the codec
// smooths a burst, so the threshold follows the signal itself).
std::vector<size_t> onsets(const std::vector<int16_t>& samples) {
    int loudest = 1;
    for (const int16_t s : samples) loudest = std::max(loudest, std::abs(int{s}));
    std::vector<size_t> found;
    const size_t quietNeeded = static_cast<size_t>(100 * kSamplesPerMs);
    size_t quiet = quietNeeded;
    for (size_t i = 0; i < samples.size(); ++i) {
        const bool loud = std::abs(int{samples[i]}) > loudest / 4;
        if (loud && quiet >= quietNeeded) found.push_back(i);
        quiet = loud ? 0 : quiet + 1;
    }
    return found;
}

std::vector<int16_t> burstTrain(double seconds) {
    std::vector<int16_t> samples(static_cast<size_t>(seconds * audio::kSampleRate), 0);
    for (double t = 0.3; t + 0.05 < seconds; t += kBurstInterval) {
        const auto at = static_cast<size_t>(t * audio::kSampleRate);
        for (size_t i = 0; i < kBurstSamples; ++i) {
            const double window = std::sin(M_PI * static_cast<double>(i) / kBurstSamples);
            samples[at + i] =
                static_cast<int16_t>(16000 * window * std::sin(2 * M_PI * 1000 * i / 8000.0));
        }
    }
    return samples;
}

// The other senders talk softly all the time, so that their sum stays far below a burst.
std::vector<int16_t> softSpeech(double seconds, size_t shift) {
    auto speech = speech::testing::syntheticSpeech(seconds + 3);
    int loudest = 1;
    for (const int16_t s : speech) loudest = std::max(loudest, std::abs(int{s}));
    std::rotate(speech.begin(), speech.begin() + static_cast<long>(shift % speech.size()),
                speech.end());
    for (int16_t& s : speech) s = static_cast<int16_t>(s * 300 / loudest);
    return speech;
}

double cpuMilliseconds(pid_t pid) {
    clockid_t clock{};
    timespec t{};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &t) != 0) return -1;
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

class TempDir {
  public:
    TempDir()
        : path_(fs::temp_directory_path() / ("jov_audio_bench_" + std::to_string(::getpid()))) {
        fs::create_directories(path_);
    }
    ~TempDir() {
        if (!std::getenv("JOV_BENCH_KEEP")) fs::remove_all(path_);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

// A bench party (audio_peer or meeting_receiver), driven line by line; stopped when it goes.
class Party {
  public:
    explicit Party(process::ChildOptions options) : process_(withPipes(std::move(options))) {
        ready_ = process_.readLineStartingWith("ready", 30s).has_value();
        readyAt_ = Clock::now();
    }
    ~Party() { stop(); }

    bool ready() const { return ready_; }
    Clock::time_point readyAt() const { return readyAt_; }
    pid_t pid() const { return process_.pid(); }
    bool command(const std::string& line, const std::string& expected) {
        process_.write(line + "\n");
        return process_.readLine(30s) == expected;
    }
    void stop() {
        if (!process_.running()) return;
        process_.write("stop\n");
        if (!process_.wait(10s)) process_.stop(1s);
    }

  private:
    static process::ChildOptions withPipes(process::ChildOptions o) {
        o.input = process::Input::pipe;
        o.error = process::Output::capture();
        return o;
    }

    ChildProcess process_;
    bool ready_ = false;
    Clock::time_point readyAt_;
};

process::ChildOptions senderOptions(uint32_t id, const LoopbackSocket& socket,
                                    const std::string& microphone) {
    process::ChildOptions o;
    o.arguments = {speech::testing::programPath("audio_peer"), "--id", std::to_string(id),
                   "--socket", std::to_string(socket.fd())};
    o.environment = {"JOV_AUDIO_INPUT=wav:" + microphone, "JOV_AUDIO_OUTPUT=null"};
    o.inheritedDescriptors = {socket.fd()};
    return o;
}

// Runs `watch` every millisecond on its own thread until it goes; `watch` keeps a least bound.
class Watcher {
  public:
    explicit Watcher(std::function<void()> watch)
        : thread_([this, watch = std::move(watch)] {
              while (!stopping_) watch();
          }) {}
    ~Watcher() { stop(); }
    void stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

struct MeetingFigures {
    std::vector<double> delaysMs;  // sorted
    size_t bursts = 0;
    double cpuMsPerSecond = 0;
    std::string error;
};

MeetingFigures meeting(int senders) {
    MeetingFigures figures;
    TempDir dir;
    const std::string speakerPath = dir.file("receiver_speaker.wav");
    const std::string markedPath = dir.file("bursts.wav");
    const auto bursts = burstTrain(kSeconds);
    std::string error;
    if (!audio::writeWavFile(markedPath, {1, audio::kSampleRate, 16}, bursts, error)) {
        figures.error = error;
        return figures;
    }
    std::vector<std::string> talkerPaths;
    for (int i = 1; i < senders; ++i) {
        talkerPaths.push_back(dir.file("talker" + std::to_string(i) + ".wav"));
        audio::writeWavFile(talkerPaths.back(), {1, audio::kSampleRate, 16},
                            softSpeech(kSeconds, static_cast<size_t>(i) * 2900), error);
    }

    // One socket per session at the receiver, as a client has one per member.
    LoopbackSocket observer;
    std::vector<std::unique_ptr<LoopbackSocket>> senderSockets, receiverSockets;
    process::ChildOptions receiverOptions;
    receiverOptions.arguments = {speech::testing::programPath("meeting_receiver"), "--id",
                                 std::to_string(kReceiverId)};
    receiverOptions.environment = {"JOV_AUDIO_INPUT=null", "JOV_AUDIO_OUTPUT=wav:" + speakerPath};
    for (int i = 0; i < senders; ++i) {
        senderSockets.push_back(std::make_unique<LoopbackSocket>());
        receiverSockets.push_back(std::make_unique<LoopbackSocket>());
        receiverOptions.arguments.insert(
            receiverOptions.arguments.end(),
            {"--session", std::to_string(kMarkedId + static_cast<uint32_t>(i)),
             std::to_string(senderSockets.back()->port()),
             std::to_string(receiverSockets.back()->fd())});
        receiverOptions.inheritedDescriptors.push_back(receiverSockets.back()->fd());
    }

    Party receiver(std::move(receiverOptions));
    if (!receiver.ready()) {
        figures.error = "the receiver did not start";
        return figures;
    }
    // The speaker's start: tick k has written its buffer after the three queued at the open.
    std::mutex boundsMutex;
    auto speakerStart = Clock::time_point::max();
    Watcher speakerWatch([&] {
        struct stat info {};
        const auto now = Clock::now();
        if (::stat(speakerPath.c_str(), &info) == 0 && info.st_size > 44) {
            const auto written = static_cast<size_t>(info.st_size - 44) / 2;
            if (written >= kQueuedAtOpen + audio::kBufferSamples) {
                const auto ticks =
                    static_cast<int>((written - kQueuedAtOpen) / audio::kBufferSamples);
                std::lock_guard lock(boundsMutex);
                speakerStart = std::min(speakerStart, now - ticks * kPeriod);
            }
        }
        std::this_thread::sleep_for(1ms);
    });
    const auto startSending = [&](Party& party, int i) {
        return party.ready() &&
               party.command("add " + std::to_string(kReceiverId) + " " +
                                 std::to_string(receiverSockets[size_t(i)]->port()),
                             "add 1") &&
               party.command("silence 0", "silence");
    };
    std::vector<std::unique_ptr<Party>> talkers;
    for (int i = 1; i < senders; ++i) {
        talkers.push_back(std::make_unique<Party>(
            senderOptions(kMarkedId + static_cast<uint32_t>(i), *senderSockets[size_t(i)],
                          talkerPaths[size_t(i - 1)])));
        if (!startSending(*talkers.back(), i)) {
            figures.error = "a talker did not start";
            return figures;
        }
    }

    // The marked sender's datagrams to this process: arrival times and sequence numbers.
    struct Arrival {
        Clock::time_point at;
        uint16_t sequence;
    };
    std::vector<Arrival> arrivals;
    Watcher observerWatch([&] {
        if (auto datagram = observer.receive(20ms); datagram && datagram->size() >= 12) {
            const auto at = Clock::now();
            std::lock_guard lock(boundsMutex);
            arrivals.push_back({at, getBe16(*datagram, 2)});
        }
    });
    Party marked(senderOptions(kMarkedId, *senderSockets[0], markedPath));
    if (!startSending(marked, 0) || !marked.command("add " + std::to_string(kObserverId) + " " +
                                                        std::to_string(observer.port()),
                                                    "add 1")) {
        figures.error = "the marked sender did not start";
        return figures;
    }
    const auto markedReady = marked.readyAt();

    std::this_thread::sleep_until(markedReady + 300ms);
    const double cpuBefore = cpuMilliseconds(receiver.pid());
    const auto wallBefore = Clock::now();
    std::this_thread::sleep_until(markedReady + std::chrono::duration<double>(kSeconds - 0.2));
    const double cpuAfter = cpuMilliseconds(receiver.pid());
    const auto wallAfter = Clock::now();
    figures.cpuMsPerSecond = (cpuAfter - cpuBefore) / (milliseconds(wallAfter - wallBefore) / 1e3);
    std::this_thread::sleep_until(markedReady + std::chrono::duration<double>(kSeconds + 0.8));
    marked.stop();
    talkers.clear();
    receiver.stop();
    speakerWatch.stop();
    observerWatch.stop();
    if (cpuBefore < 0 || cpuAfter < 0) figures.error = "no CPU clock of the receiver";

    // The microphone's start: the first datagram seen is block k0, counted from the ready line
    // (the device starts within the start call, just before it).
    if (arrivals.empty() || speakerStart == Clock::time_point::max()) {
        figures.error = "no datagram or no speaker output was seen";
        return figures;
    }
    const double firstBlocks = milliseconds(arrivals.front().at - markedReady) / 40.0 - 1;
    const long firstBlock = std::max(0L, std::lround(firstBlocks));
    auto microphoneStart = Clock::time_point::max();
    for (const Arrival& a : arrivals) {
        const long block =
            firstBlock + static_cast<uint16_t>(a.sequence - arrivals.front().sequence);
        microphoneStart = std::min(microphoneStart, a.at - (block + 1) * kPeriod);
    }

    auto heard = audio::readWavFile(speakerPath, error);
    if (!heard) {
        figures.error = error;
        return figures;
    }
    const auto spoken = onsets(bursts);
    const auto arrived = onsets(heard->samples);
    figures.bursts = spoken.size();
    const double offsetMs = milliseconds(speakerStart - microphoneStart);
    if (std::getenv("JOV_BENCH_VERBOSE")) {
        std::fprintf(stderr, "offset %.1f ms, mic start - ready %.1f ms; mouth:", offsetMs,
                     milliseconds(microphoneStart - markedReady));
        for (size_t m : spoken) std::fprintf(stderr, " %.1f", m / kSamplesPerMs);
        std::fprintf(stderr, "\near:");
        for (size_t e : arrived) std::fprintf(stderr, " %.1f", e / kSamplesPerMs + offsetMs);
        std::fprintf(stderr, "\n");
    }
    for (const size_t mouth : spoken) {
        for (const size_t ear : arrived) {
            const double delay =
                offsetMs + (static_cast<double>(ear) - static_cast<double>(mouth)) / kSamplesPerMs;
            if (delay >= 0 && delay < kBurstInterval * 1000) {
                figures.delaysMs.push_back(delay);
                break;
            }
        }
    }
    std::sort(figures.delaysMs.begin(), figures.delaysMs.end());
    if (figures.delaysMs.empty() && figures.error.empty()) figures.error = "no burst came through";
    return figures;
}

void WvAudioMeeting(benchmark::State& state) {
    const int senders = static_cast<int>(state.range(0));
    MeetingFigures figures;
    for (auto _ : state) figures = meeting(senders);
    if (!figures.error.empty()) {
        state.SkipWithError(figures.error.c_str());
        return;
    }
    state.counters["bursts"] = static_cast<double>(figures.bursts);
    state.counters["heard"] = static_cast<double>(figures.delaysMs.size());
    state.counters["median_ms"] = percentile(figures.delaysMs, 50);
    state.counters["p99_ms"] = percentile(figures.delaysMs, 99);
    state.counters["receiver_cpu_ms_per_s"] = figures.cpuMsPerSecond;
}
BENCHMARK(WvAudioMeeting)
    ->ArgName("senders")
    ->Arg(1)
    ->Arg(7)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// ---- the speech engine, measured by its own program ----

// The line of speech_bench's output that starts with `prefix`.
std::optional<std::string> speechBench(std::vector<std::string> arguments,
                                       const std::string& prefix) {
    process::ChildOptions o;
    o.arguments = {speech::testing::programPath("speech_bench")};
    o.arguments.insert(o.arguments.end(), arguments.begin(), arguments.end());
    o.error = process::Output::capture();
    ChildProcess bench(std::move(o));
    auto line = bench.readLineStartingWith(prefix, 120s);
    if (!bench.wait(60s)) bench.stop(1s);
    return line;
}

// speech_bench's latency is between two speech_peer processes (the speech peer is a two-party
// program), so it exists for one sender only; its CPU figure is for N talking members.
void SpeechEngineMeeting(benchmark::State& state) {
    const int members = static_cast<int>(state.range(0));
    std::optional<std::string> latencyLine, cpuLine;
    for (auto _ : state) {
        if (members == 1) {
            latencyLine =
                speechBench({"latency", "--seconds", std::to_string(kSeconds)}, "mouth-to-ear");
        }
        cpuLine = speechBench({"cpu", "--members", std::to_string(members), "--seconds",
                               std::to_string(kSeconds - 0.5)},
                              "receiving side");
    }
    if (members == 1) {
        size_t heard = 0, clicks = 0;
        double least = 0, median = 0, most = 0;
        const auto at = latencyLine ? latencyLine->find(':') : std::string::npos;
        if (at == std::string::npos ||
            std::sscanf(latencyLine->c_str() + at,
                        ": %zu of %zu clicks heard; delay min %lf ms, median %lf ms, max %lf ms",
                        &heard, &clicks, &least, &median, &most) != 5) {
            state.SkipWithError("speech_bench latency gave no figures");
            return;
        }
        state.counters["bursts"] = static_cast<double>(clicks);
        state.counters["heard"] = static_cast<double>(heard);
        state.counters["median_ms"] = median;
        // The nearest-rank 99th percentile of fewer than 100 delays is the largest.
        state.counters["p99_ms"] = most;
    }
    double share = 0, perSecond = 0;
    const auto at = cpuLine ? cpuLine->find(':') : std::string::npos;
    if (at == std::string::npos ||
        std::sscanf(cpuLine->c_str() + at, ": %lf%% of one core (%lf ms CPU per second)", &share,
                    &perSecond) != 2) {
        state.SkipWithError("speech_bench cpu gave no figures");
        return;
    }
    state.counters["receiver_cpu_ms_per_s"] = perSecond;
}
BENCHMARK(SpeechEngineMeeting)
    ->ArgName("senders")
    ->Arg(1)
    ->Arg(7)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace jov::wvaudio
