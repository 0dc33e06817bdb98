// Fuzz target: arbitrary frames and loss flags into a fresh decoder. Each 11-byte record is a
// flag byte (bit 0: frame lost) and a 10-byte frame. Nothing may crash, and no value the
// decoder produces may be infinite or not a number.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>

#include "codec/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The decoder's rare LSP warnings go to standard output; keep the fuzzer's log readable.
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;

    constexpr size_t kRecord = 1 + jov::codec::kCodedFrameBytes;
    jov::codec::Decoder decoder;
    std::array<int16_t, jov::codec::kFrameSize> samples{};
    for (size_t at = 0; at + kRecord <= size; at += kRecord) {
        const bool erased = data[at] & 1;
        decoder.decode(std::span<const uint8_t, jov::codec::kCodedFrameBytes>(
                           data + at + 1, jov::codec::kCodedFrameBytes),
                       erased, samples);
        for (double value : decoder.output()) {
            if (!std::isfinite(value)) __builtin_trap();
        }
    }
    return 0;
}
