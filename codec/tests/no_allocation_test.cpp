// The encoder and the decoder allocate nothing per frame: every operator new in this program is
// counted, and coding frames must not move the count.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/tests/speech_fixtures.h"

namespace {
std::atomic<long> allocations{0};
}

// GCC cannot see that the replacement new below allocates with malloc, and takes the matching
// free in the replacement deletes for a mismatch once it inlines them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace jov::codec {
namespace {

TEST(CodecAllocation, NoneWhileCodingFrames) {
    const auto speech = fixtures::loadSpeechFixture("synthetic_mandarin.wav");
    Encoder encoder;
    Decoder decoder;
    std::array<uint8_t, kCodedFrameBytes> frame{};
    std::array<int16_t, kFrameSize> samples{};
    std::vector<std::array<int16_t, kFrameSize>> blocks;
    for (size_t i = 0; i < 200; ++i) blocks.push_back(fixtures::blockAt(speech, i));

    const long before = allocations.load();
    for (size_t i = 0; i < blocks.size(); ++i) {
        encoder.encode(blocks[i], frame);
        decoder.decode(frame, i % 10 == 0, samples);
    }
    EXPECT_EQ(allocations.load(), before);
}

}  // namespace
}  // namespace jov::codec
