// Speed of the codec against bcg729 on the same speech file, and of its hot functions. Prints
// how much faster (or slower) our encode + decode is than bcg729's at the end, for the hot loops
// this processor runs (AVX2 where it has it) and for the plain x86-64 ones. With repetitions the
// comparison takes each benchmark's median; --benchmark_enable_random_interleaving=true spreads
// a busy machine's load over all of them alike.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/fixed_codebook.h"
#include "codec/lp_analysis.h"
#include "codec/lsp_quantizer.h"
#include "codec/pitch.h"
#include "codec/post_filter.h"
#include "platform/audio/wav_format.h"

namespace {

using namespace jov::codec;

const std::vector<int16_t>& speech() {
    // Read once, on first use. A file that cannot be read ends the program. The samples are cut to
    // whole frames, so frames() * kFrameSize never runs past the data.
    static const std::vector<int16_t> samples = [] {
        std::string error;
        auto wav = jov::audio::readWavFile(WVCODEC_BENCH_FILE, error);
        if (!wav) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        wav->samples.resize(wav->samples.size() / kFrameSize * kFrameSize);
        return wav->samples;
    }();
    return samples;
}

size_t frames() {
    return speech().size() / kFrameSize;
}
double audioSeconds() {
    // Counts the file at 8000 samples a second.
    return static_cast<double>(speech().size()) / 8000.0;
}

std::span<const int16_t, kFrameSize> block(size_t i) {
    return std::span<const int16_t, kFrameSize>(speech().data() + i * kFrameSize, kFrameSize);
}

// Encoded once with the default encoder. Both decoders read this same bitstream, so bcg729 decodes
// our bits.
const std::vector<uint8_t>& ourBits() {
    static const std::vector<uint8_t> bits = [] {
        Encoder encoder;
        std::vector<uint8_t> out(frames() * kCodedFrameBytes);
        for (size_t i = 0; i < frames(); ++i) {
            encoder.encode(block(i), std::span<uint8_t, kCodedFrameBytes>(
                                         out.data() + i * kCodedFrameBytes, kCodedFrameBytes));
        }
        return out;
    }();
    return bits;
}

void realtimeCounter(benchmark::State& state) {
    // kIsIterationInvariantRate multiplies the value by the iterations and divides by the time,
    // which gives seconds of audio per second of processing: a 60 s file handled in 20 ms counts
    // 3000.
    state.counters["x_realtime"] =
        benchmark::Counter(audioSeconds(), benchmark::Counter::kIsIterationInvariantRate);
}

void encodeFile(benchmark::State& state, const Kernels& k) {
    std::array<uint8_t, kCodedFrameBytes> frame{};
    for (auto _ : state) {
        // A new encoder in each iteration starts every pass from fresh state and includes its
        // construction, matching the bcg729 init and close inside its loop.
        Encoder encoder(k);
        for (size_t i = 0; i < frames(); ++i) {
            encoder.encode(block(i), frame);
            benchmark::DoNotOptimize(frame);
        }
    }
    realtimeCounter(state);
}
void BM_EncodeFile_Ours(benchmark::State& state) {
    // kernels() are the hot loops chosen for this processor; portableKernels() are the plain
    // x86-64 ones.
    encodeFile(state, kernels());
}
BENCHMARK(BM_EncodeFile_Ours)->Unit(benchmark::kMillisecond);
void BM_EncodeFile_OursPortable(benchmark::State& state) {
    encodeFile(state, portableKernels());
}
BENCHMARK(BM_EncodeFile_OursPortable)->Unit(benchmark::kMillisecond);

void BM_EncodeFile_Bcg729(benchmark::State& state) {
    std::array<uint8_t, kCodedFrameBytes> frame{};
    for (auto _ : state) {
        bcg729EncoderChannelContextStruct* encoder = initBcg729EncoderChannel(0);
        uint8_t length = 0;
        for (size_t i = 0; i < frames(); ++i) {
            bcg729Encoder(encoder, speech().data() + i * kFrameSize, frame.data(), &length);
            benchmark::DoNotOptimize(frame);
        }
        closeBcg729EncoderChannel(encoder);
    }
    realtimeCounter(state);
}
BENCHMARK(BM_EncodeFile_Bcg729)->Unit(benchmark::kMillisecond);

void decodeFile(benchmark::State& state, const Kernels& k) {
    const auto& bits = ourBits();
    std::array<int16_t, kFrameSize> samples{};
    for (auto _ : state) {
        Decoder decoder(k);
        for (size_t i = 0; i < frames(); ++i) {
            decoder.decode(std::span<const uint8_t, kCodedFrameBytes>(
                               bits.data() + i * kCodedFrameBytes, kCodedFrameBytes),
                           false, samples);
            benchmark::DoNotOptimize(samples);
        }
    }
    realtimeCounter(state);
}
void BM_DecodeFile_Ours(benchmark::State& state) {
    decodeFile(state, kernels());
}
BENCHMARK(BM_DecodeFile_Ours)->Unit(benchmark::kMillisecond);
void BM_DecodeFile_OursPortable(benchmark::State& state) {
    decodeFile(state, portableKernels());
}
BENCHMARK(BM_DecodeFile_OursPortable)->Unit(benchmark::kMillisecond);

void BM_DecodeFile_Bcg729(benchmark::State& state) {
    const auto& bits = ourBits();
    std::array<int16_t, kFrameSize> samples{};
    for (auto _ : state) {
        bcg729DecoderChannelContextStruct* decoder = initBcg729DecoderChannel();
        for (size_t i = 0; i < frames(); ++i) {
            bcg729Decoder(decoder, bits.data() + i * kCodedFrameBytes, kCodedFrameBytes, 0, 0, 0,
                          samples.data());
            benchmark::DoNotOptimize(samples);
        }
        closeBcg729DecoderChannel(decoder);
    }
    realtimeCounter(state);
}
BENCHMARK(BM_DecodeFile_Bcg729)->Unit(benchmark::kMillisecond);

// Hot functions, on a voiced stretch of the same file.
std::array<double, kAnalysisWindow> analysisWindow() {
    std::array<double, kAnalysisWindow> window{};
    // Starts at sample 8000, one second into the file.
    for (int n = 0; n < kAnalysisWindow; ++n) window[n] = speech()[8000 + n];
    return window;
}

void BM_LpAnalysis(benchmark::State& state) {
    const auto window = analysisWindow();
    LspVector lsp = {};
    for (auto _ : state) {
        // The timed work is autocorrelation, Levinson-Durbin and the conversion from LP to LSP.
        const LpCoefficients a = levinsonDurbin(windowedAutocorrelation(window));
        benchmark::DoNotOptimize(lpToLsp(a, lsp));
        benchmark::DoNotOptimize(lsp);
    }
}
BENCHMARK(BM_LpAnalysis);

void BM_LspQuantization(benchmark::State& state) {
    LspVector lsp = {};
    // The LSF input is computed once, outside the loop, so only the predictor's search is timed.
    lpToLsp(levinsonDurbin(windowedAutocorrelation(analysisWindow())), lsp);
    const LsfVector lsf = lspToLsf(lsp);
    LsfPredictor predictor;
    for (auto _ : state) benchmark::DoNotOptimize(predictor.search(lsf));
}
BENCHMARK(BM_LspQuantization);

void BM_OpenLoopPitch(benchmark::State& state) {
    std::array<double, kPitchMax + kFrameSize> weighted{};
    // The first kPitchMax samples are the history before the frame, and the search gets a pointer
    // just past them.
    for (size_t n = 0; n < weighted.size(); ++n) weighted[n] = speech()[8000 + n];
    for (auto _ : state) benchmark::DoNotOptimize(openLoopPitch(weighted.data() + kPitchMax));
}
BENCHMARK(BM_OpenLoopPitch);

void BM_FixedCodebookSearch(benchmark::State& state) {
    const LpCoefficients a = levinsonDurbin(windowedAutocorrelation(analysisWindow()));
    std::array<double, kLpOrder + kSubframeSize> impulse{};
    // An impulse filtered through the LP coefficients, each scaled by 0.75: h[n] = -sum of 0.75 *
    // a[i] * h[n - i]. The kLpOrder leading zeros keep every index inside the array.
    impulse[kLpOrder] = 1;
    for (int n = 1; n < kSubframeSize; ++n) {
        double sum = 0;
        for (int i = 1; i <= kLpOrder && i <= n; ++i)
            sum -= a[i] * 0.75 * impulse[kLpOrder + n - i];
        impulse[kLpOrder + n] = sum;
    }
    std::array<double, kSubframeSize> target{};
    for (int n = 0; n < kSubframeSize; ++n) target[n] = speech()[8000 + n];
    for (auto _ : state)
        benchmark::DoNotOptimize(searchFixedCodebook(target.data(), impulse.data() + kLpOrder));
}
BENCHMARK(BM_FixedCodebookSearch);

void BM_PostFilterSubframe(benchmark::State& state) {
    const LpCoefficients a = levinsonDurbin(windowedAutocorrelation(analysisWindow()));
    std::array<double, kLpOrder + kSubframeSize> synthesis{};
    for (size_t n = 0; n < synthesis.size(); ++n) synthesis[n] = speech()[8000 + n];
    std::array<double, kSubframeSize> out{};
    PostFilter filter;
    // The same filter object runs every iteration, so its state carries from one pass to the next.
    for (auto _ : state) {
        filter.process(a, 57, synthesis.data() + kLpOrder, out.data());
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_PostFilterSubframe);

// Prints as usual and keeps each benchmark's processor time per iteration (the median when
// repeated) for the closing comparison.
class ComparingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            // Single runs store their processor time per iteration; a median aggregate stores the
            // median. printComparison prefers the median.
            if (run.run_type == Run::RT_Iteration) times_[name] = run.GetAdjustedCPUTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[name] = run.GetAdjustedCPUTime();
        }
    }
    void printComparison() const {
        // Prefers the median, falls back to the single run, and gives NaN for a benchmark that did
        // not run, for example one left out by a filter.
        const auto time = [this](const std::string& name) {
            if (const auto it = medians_.find(name); it != medians_.end()) return it->second;
            const auto it = times_.find(name);
            return it == times_.end() ? NAN : it->second;
        };
        const double theirEncode = time("BM_EncodeFile_Bcg729");
        const double theirDecode = time("BM_DecodeFile_Bcg729");
        // Without both bcg729 times there is nothing to compare against, so nothing is printed.
        if (std::isnan(theirEncode) || std::isnan(theirDecode)) return;
        std::printf(
            "\nprocessor time on the same file%s; bcg729 encodes in %.2f ms, decodes in "
            "%.2f ms\n",
            medians_.empty() ? "" : " (medians)", theirEncode, theirDecode);
        for (const auto& [suffix, label] :
             {std::pair{"", kernels().name}, std::pair{"Portable", portableKernels().name}}) {
            const double encode = time(std::string("BM_EncodeFile_Ours") + suffix);
            const double decode = time(std::string("BM_DecodeFile_Ours") + suffix);
            if (std::isnan(encode) || std::isnan(decode)) continue;
            // A ratio above 1 means ours is faster: 40 ms for bcg729 against 20 ms for ours prints
            // 2.00 x.
            std::printf(
                "ours (%s): encode %.2f ms, %.2f x as fast; decode %.2f ms, %.2f x as fast; "
                "both %.2f x\n",
                label, encode, theirEncode / encode, decode, theirDecode / decode,
                (theirEncode + theirDecode) / (encode + decode));
        }
    }

  private:
    std::map<std::string, double> times_, medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Leftover arguments that the library did not recognise end the program with exit code 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ComparingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Runs after all benchmarks, once the reporter has collected every time.
    reporter.printComparison();
    benchmark::Shutdown();
    return 0;
}
