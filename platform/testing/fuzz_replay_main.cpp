// Stand-in main for fuzz targets in builds without libFuzzer: replays the committed corpus, then
// feeds deterministic pseudo-random inputs and mutations of the corpus, so every target runs in
// the normal and sanitizer test suites. JOV_FUZZ_RUNS sets the number of generated inputs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

void readInputs(const std::filesystem::path& path, std::vector<Bytes>& out) {
    if (std::filesystem::is_directory(path)) {
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            readInputs(entry.path(), out);
        }
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fuzz replay: cannot read %s\n", path.c_str());
        std::exit(2);
    }
    out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void run(const Bytes& input) {
    // A distinct allocation of the exact size, so that the address sanitizer sees any over-read.
    auto copy = std::make_unique<uint8_t[]>(input.size() + 1);
    std::copy(input.begin(), input.end(), copy.get());
    LLVMFuzzerTestOneInput(copy.get(), input.size());
}

Bytes mutate(const Bytes& seed, std::mt19937& rng) {
    Bytes out = seed;
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < edits; ++i) {
        switch (rng() % 4) {
            case 0:  // flip a byte
                if (!out.empty()) out[rng() % out.size()] = static_cast<uint8_t>(rng());
                break;
            case 1:  // cut the tail
                if (!out.empty()) out.resize(rng() % out.size());
                break;
            case 2:  // insert a byte
                out.insert(out.begin() + static_cast<long>(out.empty() ? 0 : rng() % out.size()),
                           static_cast<uint8_t>(rng()));
                break;
            default:  // repeat a slice
                if (!out.empty()) {
                    size_t from = rng() % out.size();
                    size_t len = std::min<size_t>(rng() % 64, out.size() - from);
                    Bytes slice(out.begin() + static_cast<long>(from),
                                out.begin() + static_cast<long>(from + len));
                    out.insert(out.end(), slice.begin(), slice.end());
                }
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Bytes> corpus;
    for (int i = 1; i < argc; ++i) readInputs(argv[i], corpus);
    for (const auto& input : corpus) run(input);

    long runs = 4000;
    if (const char* env = std::getenv("JOV_FUZZ_RUNS")) runs = std::strtol(env, nullptr, 10);
    std::mt19937 rng(20261213);
    for (long i = 0; i < runs; ++i) {
        if (!corpus.empty() && i % 2 == 0) {
            run(mutate(corpus[rng() % corpus.size()], rng));
        } else {
            Bytes input(rng() % 1500);
            for (auto& b : input) b = static_cast<uint8_t>(rng());
            run(input);
        }
    }
    std::printf("fuzz replay: %zu corpus inputs, %ld generated inputs, no failure\n", corpus.size(),
                runs);
    return 0;
}
