// Bit packing of the coded frame and the sample conversion at the decoder's output.
#include "codec/frame_format.h"

#include "codec/codec_tables.h"

namespace jov::codec {

const std::array<int, kParameterCount> kParameterBits = tables::kBitsno;

// Each value is masked to its width and appended below the bits already pending. Whenever eight or
// more bits wait, the top byte goes out, so the frame is filled most significant bit first.
// Masking afterwards leaves only the under-eight leftover bits in the accumulator.
void packFrame(const FrameParameters& parameters, std::span<uint8_t, kCodedFrameBytes> frame) {
    uint32_t accumulator = 0;
    int pending = 0;
    size_t out = 0;
    for (int i = 0; i < kParameterCount; ++i) {
        const int width = kParameterBits[i];
        accumulator = (accumulator << width) | (parameters[i] & ((1u << width) - 1));
        pending += width;
        while (pending >= 8) {
            pending -= 8;
            frame[out++] = static_cast<uint8_t>(accumulator >> pending);
        }
        accumulator &= (1u << pending) - 1;
    }
}

// The reverse of packFrame. Whole bytes are shifted in until at least `width` bits wait, and the
// value is read from the top of those bits. The read bits are then masked off, so later values
// start at the right place.
FrameParameters unpackFrame(std::span<const uint8_t, kCodedFrameBytes> frame) {
    FrameParameters parameters{};
    uint32_t accumulator = 0;  // `pending` unread bits at the bottom
    int pending = 0;
    size_t in = 0;
    for (int i = 0; i < kParameterCount; ++i) {
        const int width = kParameterBits[i];
        while (pending < width) {
            accumulator = (accumulator << 8) | frame[in++];
            pending += 8;
        }
        pending -= width;
        parameters[i] = static_cast<uint16_t>((accumulator >> pending) & ((1u << width) - 1));
        accumulator &= (1u << pending) - 1;
    }
    return parameters;
}

int delayParity(int delayIndex) {
    int sum = 1;
    // Example: delay index 180 has bits 7, 5, 4 and 2 set, so the sum is 1 + 4 = 5 and the parity
    // is 1. Bits 1 and 0 are not counted.
    for (int b = 2; b <= 7; ++b) sum += (delayIndex >> b) & 1;
    return sum & 1;
}

int parityCheck(int delayIndex, int parityBit) {
    // With a parity bit of 0 or 1, equal bits add to 0 or 2, so the result is 0, and unequal bits
    // give 1.
    return (delayParity(delayIndex) + parityBit) & 1;
}

}  // namespace jov::codec
