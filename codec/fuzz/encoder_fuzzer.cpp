// Fuzz target: arbitrary samples (16-bit little-endian) into a fresh encoder, and its frames
// into a decoder. Nothing may crash, and no decoded value may be infinite or not a number.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>

#include "codec/decoder.h"
#include "codec/encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;

    constexpr size_t kBlockBytes = 2 * jov::codec::kFrameSize;
    jov::codec::Encoder encoder;
    jov::codec::Decoder decoder;
    std::array<int16_t, jov::codec::kFrameSize> samples{};
    std::array<uint8_t, jov::codec::kCodedFrameBytes> frame{};
    for (size_t at = 0; at + kBlockBytes <= size; at += kBlockBytes) {
        for (size_t n = 0; n < samples.size(); ++n) {
            samples[n] = static_cast<int16_t>(data[at + 2 * n] | data[at + 2 * n + 1] << 8);
        }
        encoder.encode(samples, frame);
        decoder.decode(frame, false, samples);
        for (double value : decoder.output()) {
            if (!std::isfinite(value)) __builtin_trap();
        }
    }
    return 0;
}
