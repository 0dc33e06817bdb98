// Saturating addition in both forms, over the shorter of the two lengths.
#include <gtest/gtest.h>

#include "speech/mixing.h"

namespace jov::speech {
namespace {

TEST(Mixing, SaturatesToTheBoundsOfEachForm) {
    struct Case {
        int16_t a, b;
        Saturation form;
        int16_t sum;
    };
    const Case cases[] = {
        {30000, 10000, Saturation::Packed, 32767},    {30000, 10000, Saturation::Plain, 32767},
        {-30000, -10000, Saturation::Packed, -32768}, {-30000, -10000, Saturation::Plain, -32767},
        {-32768, 0, Saturation::Packed, -32768},      {-32768, 0, Saturation::Plain, -32767},
        {100, -350, Saturation::Packed, -250},        {100, -350, Saturation::Plain, -250},
    };
    for (const auto& c : cases) {
        // 11 samples: the packed form takes eight at a time and the rest one by one.
        std::vector<int16_t> buffer(11, c.a);
        const std::vector<int16_t> block(11, c.b);
        mixInto(buffer, block, c.form);
        EXPECT_EQ(buffer, std::vector<int16_t>(11, c.sum))
            << c.a << " + " << c.b << (c.form == Saturation::Packed ? " packed" : " plain");
    }
}

TEST(Mixing, AddsOverTheShorterLength) {
    std::vector<int16_t> buffer(20, 1);
    mixInto(buffer, std::vector<int16_t>(12, 5), Saturation::Packed);
    for (size_t i = 0; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], i < 12 ? 6 : 1) << i;

    std::vector<int16_t> shortBuffer(3, 1);
    mixInto(shortBuffer, std::vector<int16_t>(320, 2), Saturation::Plain);
    EXPECT_EQ(shortBuffer, std::vector<int16_t>(3, 3));
}

}  // namespace
}  // namespace jov::speech
