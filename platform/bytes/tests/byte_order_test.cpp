// Both byte orders, spelled out byte by byte, and the round trip at the value edges.
#include "platform/bytes/byte_order.h"

#include <array>

#include <gtest/gtest.h>

namespace jov {
namespace {

TEST(ByteOrder, WritesTheBytesInEachOrder) {
    std::array<uint8_t, 12> b{};
    putBe16(b, 0, 0x1234);
    putBe32(b, 2, 0x0A0B0C0D);
    putLe16(b, 6, 0x1234);
    putLe32(b, 8, 1000);
    const std::array<uint8_t, 12> expected{0x12, 0x34, 0x0A, 0x0B, 0x0C, 0x0D,
                                           0x34, 0x12, 0xE8, 0x03, 0x00, 0x00};
    EXPECT_EQ(b, expected);
    EXPECT_EQ(getBe16(b, 0), 0x1234);
    EXPECT_EQ(getBe32(b, 2), 0x0A0B0C0Du);
    EXPECT_EQ(getLe16(b, 6), 0x1234);
    EXPECT_EQ(getLe32(b, 8), 1000u);
}

TEST(ByteOrder, RoundTripsTheExtremes) {
    std::array<uint8_t, 4> b{};
    for (uint32_t v : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        putBe32(b, 0, v);
        EXPECT_EQ(getBe32(b, 0), v);
        putLe32(b, 0, v);
        EXPECT_EQ(getLe32(b, 0), v);
    }
}

}  // namespace
}  // namespace jov
