// The library's three C entries over the one encoder and the one decoder of this loaded copy.
// They are noexcept without a guard: the coders allocate nothing and throw nothing
// (codec_allocation_test counts every allocation), and a copy has no log of its own to report
// to, since it exports exactly its three entries.
#include "wvcodec.h"

#include <cstdint>
#include <span>

#include "codec/decoder.h"
#include "codec/encoder.h"

namespace {

// Constructed when the copy is loaded: the load-time state that WV_Init leaves alone.
jov::codec::Encoder encoder;
jov::codec::Decoder decoder;

}  // namespace

extern "C" int WV_Init(void) noexcept {
    encoder.reset();
    decoder.reset();
    return 1;
}

extern "C" unsigned char* WV_Encoder(const short* samples, unsigned char* frame) noexcept {
    encoder.encode(
        std::span<const int16_t, jov::codec::kFrameSize>(samples, jov::codec::kFrameSize),
        std::span<uint8_t, jov::codec::kCodedFrameBytes>(frame, jov::codec::kCodedFrameBytes));
    return frame + jov::codec::kCodedFrameBytes;
}

extern "C" int WV_Decoder(const unsigned char* frame, short* samples, int erased) noexcept {
    decoder.decode(
        std::span<const uint8_t, jov::codec::kCodedFrameBytes>(frame, jov::codec::kCodedFrameBytes),
        erased != 0, std::span<int16_t, jov::codec::kFrameSize>(samples, jov::codec::kFrameSize));
    return 0;
}
