// speech_bench: measurements of the speech engine (not tests; figures for people).
//
//   speech_bench latency [--seconds S]   mouth-to-ear delay of a train of sweeps from one peer's
//                                        microphone file to the other peer's speaker file,
//                                        two speech_peer processes over loopback, found by
//                                        cross-correlation of what was played and what was heard
//   speech_bench cpu [--members N] [--seconds S]
//                                        CPU of the receiving side (receive, decode, mix) with
//                                        N members talking all the time
//
// JOV_BENCH_KEEP=1 keeps the latency run's WAV files in the temporary directory for a look.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "jov_window.h"
#include "speech/codec_loader.h"
#include "speech/datagram.h"
#include "speech/tests/test_support.h"
#include "speech/tools/heard_speech.h"

namespace {

using namespace std::chrono_literals;
using namespace jov::speech;
namespace fs = std::filesystem;

double optionValue(int argc, char** argv, const std::string& name, double fallback) {
    for (int i = 2; i + 1 < argc; ++i) {
        if (argv[i] == name) return std::strtod(argv[i + 1], nullptr);
    }
    return fallback;
}

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// ---- latency ----

int latency(double seconds) {
    // Bursts of a rising sweep (300 Hz to 3.4 kHz in 40 ms, Hann window): one sharp peak of
    // cross-correlation, where a tone would have one per period. Not a multiple of 40 ms apart,
    // so that they fall anywhere in a buffer.
    constexpr double kInterval = 0.41;
    constexpr size_t kBurst = 320;
    std::vector<int16_t> mic(static_cast<size_t>(seconds * 8000), 0);
    std::vector<size_t> bursts;
    for (double t = 0.2; t + 0.05 < seconds; t += kInterval) {
        const auto at = static_cast<size_t>(t * 8000);
        bursts.push_back(at);
        double phase = 0;
        for (size_t i = 0; i < kBurst; ++i) {
            const double window = 0.5 - 0.5 * std::cos(2 * M_PI * i / kBurst);
            phase += 2 * M_PI * (300 + 3100.0 * i / kBurst) / 8000.0;
            mic[at + i] = static_cast<int16_t>(16000 * window * std::sin(phase));
        }
    }
    const fs::path dir =
        fs::temp_directory_path() / ("jov_speech_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string error;
    testing::LoopbackSocket socketA, socketB;
    const auto call =
        measure::recordCall(mic, socketA, socketB, {socketB.port(), socketA.port()}, dir, error);
    if (!std::getenv("JOV_BENCH_KEEP")) fs::remove_all(dir);
    if (!call) {
        std::fprintf(stderr, "speech_bench: the peers did not run (%s)\n", error.c_str());
        return 1;
    }

    // Each burst is looked for in what the speaker played up to one interval after it entered
    // the microphone; a match weaker than 0.5 was not heard.
    std::vector<double> delays;
    double weakest = 1;
    for (size_t burst : bursts) {
        const auto heard = measure::findHeard(mic, burst, kBurst, *call, 0, kInterval * 1000);
        if (heard.strength < 0.5) continue;
        delays.push_back(heard.delayMs);
        weakest = std::min(weakest, heard.strength);
    }
    if (delays.empty()) {
        std::fprintf(stderr, "speech_bench: no burst came through\n");
        return 1;
    }
    // In the order heard: a queue that grew shows as a step that stays.
    std::printf("each burst (ms):");
    for (double delay : delays) std::printf(" %.0f", delay);
    std::printf("\n");
    std::sort(delays.begin(), delays.end());
    std::printf(
        "mouth-to-ear over loopback (cross-correlation): %zu of %zu bursts heard (weakest match "
        "%.2f); delay min %.1f ms, median %.1f ms, max %.1f ms\n",
        delays.size(), bursts.size(), weakest, delays.front(), delays[delays.size() / 2],
        delays.back());
    return 0;
}

// ---- cpu ----

std::atomic<long> decodedBlocks{0};

void countLevels(void*, uint32_t message, uintptr_t level, intptr_t) {
    if (message == 1524 && level > 0) ++decodedBlocks;
}

int cpu(int members, double seconds) {
    // Coded speech to send, coded here once with a copy of the codec.
    std::vector<CodedBlock> payloads;
    {
        CodecSlotTable codecs(JOV_LIB_DIR);
        CodecBinding encoder(codecs);
        if (!encoder.canEncode()) {
            std::fprintf(stderr, "speech_bench: no WvCodec_1.so in %s\n", JOV_LIB_DIR);
            return 1;
        }
        const auto speech = testing::syntheticSpeech(2.7);
        // Only the syllables: talking members send voiced blocks, and every decoded block then
        // shows as a level notice above 0.
        for (size_t at = 0; at + 320 <= speech.size(); at += 320) {
            const auto block = std::span(speech).subspan(at, 320);
            long sum = 0;
            for (int16_t v : block) sum += std::abs(int{v});
            if (sum / 320 > 200) payloads.push_back(*encoder.encodeBlock(block));
        }
    }
    std::vector<std::unique_ptr<testing::LoopbackSocket>> lent, remote;
    for (int i = 0; i < members; ++i) {
        lent.push_back(std::make_unique<testing::LoopbackSocket>());
        remote.push_back(std::make_unique<testing::LoopbackSocket>());
    }
    // The members talk from another process, so that their work is not counted.
    const pid_t talkers = ::fork();
    if (talkers == 0) {
        const auto start = std::chrono::steady_clock::now();
        for (uint32_t n = 0;; ++n) {
            const auto due = start + n * 40ms;
            if (due - start > std::chrono::duration<double>(seconds + 1.0)) ::_exit(0);
            std::this_thread::sleep_until(due);
            for (int i = 0; i < members; ++i) {
                const auto d = buildSpeechDatagram(
                    {static_cast<uint16_t>(n), 40 * n, static_cast<uint32_t>(100 + i)},
                    payloads[n % payloads.size()]);
                remote[static_cast<size_t>(i)]->sendTo(lent[static_cast<size_t>(i)]->port(), d);
            }
        }
    }
    ::setenv("JOV_AUDIO_OUTPUT", "null", 1);
    void* engine = ::dlopen(JOV_WVSPEECH, RTLD_NOW);
    if (!engine) {
        std::fprintf(stderr, "speech_bench: %s\n", ::dlerror());
        return 1;
    }
    auto openSpk = reinterpret_cast<int (*)(unsigned)>(::dlsym(engine, "OpenSpk"));
    auto addEndPoint =
        reinterpret_cast<int (*)(uint32_t, uint32_t, unsigned, unsigned, JovWindow*)>(
            ::dlsym(engine, "AddEndPoint"));
    JovWindow window{nullptr, nullptr, &countLevels};
    openSpk(0);
    for (int i = 0; i < members; ++i) {
        addEndPoint(static_cast<uint32_t>(100 + i), htonl(INADDR_LOOPBACK),
                    remote[static_cast<size_t>(i)]->port(),
                    static_cast<unsigned>(lent[static_cast<size_t>(i)]->fd()), &window);
    }
    std::this_thread::sleep_for(300ms);
    const double cpuBefore = cpuSeconds();
    const long blocksBefore = decodedBlocks;
    const auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpuUsed = cpuSeconds() - cpuBefore;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const long blocks = decodedBlocks - blocksBefore;
    ::waitpid(talkers, nullptr, 0);
    ::dlclose(engine);
    std::printf(
        "receiving side, %d talking member(s): %.2f%% of one core (%.3f ms CPU per second); "
        "%ld blocks decoded (%.1f per member per second); %.3f%% per member\n",
        members, 100 * cpuUsed / wall, 1000 * cpuUsed / wall, blocks,
        members ? blocks / wall / members : 0.0, members ? 100 * cpuUsed / wall / members : 0.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "latency") return latency(optionValue(argc, argv, "--seconds", 12));
    if (mode == "cpu") {
        return cpu(static_cast<int>(optionValue(argc, argv, "--members", 1)),
                   optionValue(argc, argv, "--seconds", 10));
    }
    std::fprintf(stderr,
                 "usage: speech_bench latency [--seconds S] | cpu [--members N] [--seconds S]\n");
    return 2;
}
