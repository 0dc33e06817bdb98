// Fuzz target: arbitrary datagrams into one endpoint's receive path (acceptance, address
// learning, reassembly, loss counting, decompression of whatever completes, drawing).
// Input: a series of datagrams, each a 2-byte little-endian length and that many bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "receive_path.h"

namespace {

constexpr uint32_t kKey = 10007;

// A window that only looks at what it is given, so that bad pictures would show as reads
// out of bounds.
void touchPicture(void* user, const JovPicture* picture, int32_t, int32_t, int32_t, int32_t) {
    auto* sum = static_cast<uint32_t*>(user);
    if (picture->width > 0 && picture->height > 0) {
        const size_t last =
            static_cast<size_t>(picture->height - 1) * static_cast<size_t>(picture->stride) +
            static_cast<size_t>(picture->width) * 3 - 1;
        *sum += picture->pixels[0] + picture->pixels[last];
    }
}

void countPost(void* user, uint32_t, uintptr_t, intptr_t) {
    ++*static_cast<uint32_t*>(user);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t sink = 0;
    JovWindow window{&sink, &touchPicture, &countPost};
    jov::video::EndpointView view({&window, 0, 0, 128, 100, 1});
    jov::video::Destination destination(0, 0);
    jov::video::ReceivePath path(kKey, view, destination);
    std::span<const uint8_t> input(data, size);
    while (input.size() >= 2) {
        const size_t length = std::min<size_t>(input[0] | (input[1] << 8), input.size() - 2);
        path.onDatagram(input.subspan(2, length), 0x0100007F, 0x1234);
        input = input.subspan(2 + length);
    }
    return 0;
}
