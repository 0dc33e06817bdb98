// Compression time per frame and compressed sizes (key and delta) at the four capture sizes,
// on the synthetic camera's pattern moving as at 15 frames a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/camera/test_pattern.h"
#include "wvmp4.h"

namespace {

// `noise` adds sensor-like noise of that amplitude to every sample: a camera's picture is far
// harder to compress than the clean pattern.
void compressFrames(benchmark::State& state) {
    const auto width = static_cast<int32_t>(state.range(0));
    const auto height = static_cast<int32_t>(state.range(1));
    const auto noise = static_cast<int>(state.range(2));
    std::mt19937 rng(1);
    Wvmp4Compressor* compressor = Wvmp4_OpenCompressor("vidc", "div4", width, height);
    if (!compressor) {
        state.SkipWithError("no compressor");
        return;
    }
    std::vector<std::vector<uint8_t>> pictures(64);
    for (uint32_t n = 0; n < pictures.size(); ++n) {
        pictures[n].resize(static_cast<size_t>(width * height * 3));
        jov::camera::drawTestPattern(pictures[n], width, height, {n * 2, n * 66});
        if (noise > 0) {
            for (auto& v : pictures[n]) {
                v = static_cast<uint8_t>(
                    std::clamp(v + static_cast<int>(rng() % (2 * noise + 1)) - noise, 0, 255));
            }
        }
    }
    std::vector<uint8_t> out(static_cast<size_t>(Wvmp4_MaxCompressedSize(compressor)));
    double keyBytes = 0, keys = 0, deltaBytes = 0, deltas = 0;
    size_t n = 0;
    for (auto _ : state) {
        // A key frame every 75 frames, as the engine asks at 15 frames a second.
        if (n % 75 == 0 && Wvmp4_BeginSequence(compressor) != 1) {
            state.SkipWithError("cannot begin a sequence");
            break;
        }
        int32_t length = 0;
        int key = 0;
        if (Wvmp4_Compress(compressor, pictures[n % pictures.size()].data(), width * 3, out.data(),
                           static_cast<int32_t>(out.size()), &length, &key) != 1) {
            state.SkipWithError("compression failed");  // a failed frame is no size to count
            break;
        }
        (key ? keyBytes : deltaBytes) += length;
        (key ? keys : deltas) += 1;
        ++n;
    }
    state.counters["key_bytes"] = keys ? keyBytes / keys : 0;
    state.counters["delta_bytes"] = deltas ? deltaBytes / deltas : 0;
    Wvmp4_CloseCompressor(compressor);
}

BENCHMARK(compressFrames)
    ->ArgNames({"width", "height", "noise"})
    ->ArgsProduct({{176}, {144}, {0, 12}})
    ->ArgsProduct({{320}, {240}, {0, 12}})
    ->ArgsProduct({{352}, {288}, {0, 12}})
    ->ArgsProduct({{640}, {480}, {0, 12}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
