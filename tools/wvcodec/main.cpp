// wvcodec-tool: runs the speech codec over files, and times it.
//   wvcodec-tool encode IN.pcm OUT.bit
//   wvcodec-tool decode [--erase N,M,...] IN.bit OUT.pcm
//   wvcodec-tool bench IN.pcm N
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/frame_format.h"
#include "tools/wvcodec/codec_files.h"

namespace {

using namespace jov::tools;

// Printed to stderr with usage errors, and to stdout for -h or --help.
constexpr const char* kUsage =
    "usage: wvcodec-tool encode IN.pcm OUT.bit\n"
    "       wvcodec-tool decode [--erase N,M,...] IN.bit OUT.pcm\n"
    "       wvcodec-tool bench IN.pcm N\n"
    "Speech is raw 8 kHz 16-bit little-endian mono (a .wav file of that format also works);\n"
    "a last partial frame is padded with silence. Coded speech is 10-byte frames back to back.\n"
    "decode writes a .wav file when OUT ends in .wav, raw samples otherwise. --erase treats the\n"
    "listed frames (counted from 0) as lost. bench encodes and decodes the file N times and\n"
    "prints the speed as a multiple of real time (median of 5 runs).\n";

// Returns 1, so run failures exit with 1 while usage errors exit with 2.
int fail(const std::string& message) {
    std::fprintf(stderr, "wvcodec-tool: %s\n", message.c_str());
    return 1;
}

int encode(const std::string& in, const std::string& out) {
    std::string error;
    const auto samples = readSpeechFile(in, error);
    if (!samples) return fail(error);
    if (!writeBytes(out, encodeAll(*samples), error)) return fail(error);
    return 0;
}

int decode(const std::string& in, const std::string& out, const std::string& eraseList) {
    std::string error;
    const auto frames = readCodedFile(in, error);
    if (!frames) return fail(error);
    std::vector<bool> erased;
    if (!eraseList.empty()) {
        auto parsed =
            parseErasedFrames(eraseList, frames->size() / jov::codec::kCodedFrameBytes, error);
        if (!parsed) return fail(error);
        erased = std::move(*parsed);
    }
    if (!writeSpeechFile(out, decodeAll(*frames, erased), error)) return fail(error);
    return 0;
}

// Takes the vector by value so that sorting leaves the caller's copy alone. It is called only with
// five values, so index 2 is the middle one.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The file is read once, outside the timing, so only encoding and decoding are measured.
int bench(const std::string& in, const std::string& timesText) {
    std::string error;
    const auto samples = readSpeechFile(in, error);
    if (!samples) return fail(error);
    char* rest = nullptr;
    const long times = std::strtol(timesText.c_str(), &rest, 10);
    // Rejects an empty N, trailing characters (with "10x", rest points at 'x') and anything
    // outside 1..1000000, including values strtol clamps on overflow.
    if (timesText.empty() || *rest != '\0' || times < 1 || times > 1000000) {
        return fail("bench: N must be a whole number from 1 to 1000000, not \"" + timesText + "\"");
    }

    using Clock = std::chrono::steady_clock;
    // For example, 16000 samples with N = 10 make 20 s of audio, and an encode pass that takes
    // 0.25 s prints 80.0 x realtime.
    const double audioSeconds =
        static_cast<double>(samples->size()) / 8000.0 * static_cast<double>(times);
    std::vector<double> encodeSpeeds, decodeSpeeds;
    const std::vector<bool> noLoss;
    for (int run = 0; run < 5; ++run) {
        std::vector<uint8_t> frames;
        std::vector<int16_t> decoded;
        const auto start = Clock::now();
        // Each pass overwrites frames, and the decode loop below then runs on the last encoder
        // output. Since N is at least 1, frames is never empty for non-empty speech.
        for (long i = 0; i < times; ++i) frames = encodeAll(*samples);
        const auto middle = Clock::now();
        for (long i = 0; i < times; ++i) decoded = decodeAll(frames, noLoss);
        const auto end = Clock::now();
        encodeSpeeds.push_back(audioSeconds /
                               std::chrono::duration<double>(middle - start).count());
        decodeSpeeds.push_back(audioSeconds / std::chrono::duration<double>(end - middle).count());
    }
    std::printf("encode: %.1f x realtime\n", median(encodeSpeeds));
    std::printf("decode: %.1f x realtime\n", median(decodeSpeeds));
    return 0;
}

}  // namespace

// No arguments print the usage to stderr and exit with 2; -h or --help print it to stdout and exit
// with 0.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "-h" || args[0] == "--help") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    const std::string command = args[0];
    args.erase(args.begin());

    std::string eraseList;
    if (command == "decode") {
        // --erase may appear anywhere among decode's arguments. It is removed together with its
        // value before the arguments are counted; for other commands it stays and counts as an
        // argument.
        const auto flag = std::find(args.begin(), args.end(), "--erase");
        if (flag != args.end()) {
            if (flag + 1 == args.end())
                return fail("--erase needs a list of frame numbers such as 3,17,18");
            eraseList = *(flag + 1);
            if (eraseList.empty())
                return fail("--erase needs a list of frame numbers such as 3,17,18");
            args.erase(flag, flag + 2);
        }
    }
    if (command != "encode" && command != "decode" && command != "bench") {
        std::fprintf(stderr, "wvcodec-tool: unknown command \"%s\"\n%s", command.c_str(), kUsage);
        return 2;
    }
    // What remains must be exactly the two operands: files for encode and decode, a file and N for
    // bench.
    if (args.size() != 2) {
        std::fprintf(stderr, "wvcodec-tool: %s takes two arguments\n%s", command.c_str(), kUsage);
        return 2;
    }
    if (command == "encode") return encode(args[0], args[1]);
    if (command == "decode") return decode(args[0], args[1], eraseList);
    return bench(args[0], args[1]);
}
