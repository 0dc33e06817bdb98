// Reassembly of fragments into records and the count of lost frames, without threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "fragmentation.h"
#include "frame_reassembler.h"

namespace jov::video {
namespace {

using Bytes = std::vector<uint8_t>;

struct Sent {
    uint16_t frame;
    uint32_t timestamp;
    size_t index;
};

// The datagrams of one record of `length` bytes whose bytes all equal `fill`.
std::vector<Bytes> datagramsOf(uint16_t frame, uint32_t timestamp, size_t length, uint8_t fill) {
    Bytes record(length, fill);
    const size_t count = fragmentCount(length);
    std::vector<Bytes> out;
    for (size_t i = 0; i < count; ++i) {
        std::array<uint8_t, kMaxDatagramBytes> d{};
        const size_t n =
            buildFragmentDatagram(record, i, count, {false, frame, timestamp, 1, 0, 0}, d);
        out.emplace_back(d.begin(), d.begin() + static_cast<ptrdiff_t>(n));
    }
    return out;
}

std::optional<Bytes> feed(FrameReassembler& r, const Bytes& datagram) {
    auto fragment = readMediaFragment(datagram);
    if (!fragment) return std::nullopt;
    auto record = r.accept(*fragment);
    if (!record) return std::nullopt;
    return Bytes(record->begin(), record->end());
}

TEST(FrameReassembler, CompletesRecordsOfEverySizeInAnyOrder) {
    for (size_t length : {1u, 1000u, 1001u, 24999u, 25000u}) {
        SCOPED_TRACE(length);
        auto datagrams = datagramsOf(3, 15, length, 0x5A);
        std::vector<size_t> orders[] = {std::vector<size_t>(datagrams.size()),
                                        std::vector<size_t>(datagrams.size())};
        std::iota(orders[0].begin(), orders[0].end(), 0);
        std::iota(orders[1].rbegin(), orders[1].rend(), 0);
        for (const auto& order : orders) {
            FrameReassembler r;
            std::optional<Bytes> record;
            for (size_t k = 0; k < order.size(); ++k) {
                record = feed(r, datagrams[order[k]]);
                EXPECT_EQ(record.has_value(), k + 1 == order.size());
            }
            ASSERT_TRUE(record.has_value());
            EXPECT_EQ(*record, Bytes(length, 0x5A));
        }
    }
}

TEST(FrameReassembler, DropsBadFragmentsAndAbandonsFramesOvertaken) {
    auto frame5 = datagramsOf(5, 25, 1500, 0x05);  // two fragments
    auto frame6 = datagramsOf(6, 30, 1500, 0x06);

    {  // A fragment of the next frame abandons the frame being assembled.
        FrameReassembler r;
        EXPECT_FALSE(feed(r, frame5[0]));
        EXPECT_FALSE(feed(r, frame6[0]));
        EXPECT_FALSE(feed(r, frame5[1]));  // older timestamp: dropped
        EXPECT_EQ(r.assemblingFrame(), 6);
        EXPECT_EQ(feed(r, frame6[1]), Bytes(1500, 0x06));
        // The slots stay filled: a repeated fragment completes the frame again.
        EXPECT_EQ(feed(r, frame6[1]), Bytes(1500, 0x06));
    }
    {  // Out-of-range fields are dropped before they touch the slots.
        auto bad = [&](size_t at, uint8_t value) {
            Bytes d = frame5[1];
            d[at] = value;
            return d;
        };
        Bytes tooLong = frame5[0];
        tooLong.push_back(0);
        FrameReassembler r;
        EXPECT_FALSE(feed(r, frame5[0]));
        EXPECT_FALSE(feed(r, bad(13, 25)));  // index 25
        EXPECT_FALSE(feed(r, bad(12, 0)));   // count 0
        EXPECT_FALSE(feed(r, bad(12, 26)));  // count 26
        EXPECT_FALSE(feed(r, tooLong));      // 1001-byte fragment
        EXPECT_EQ(r.highestTimestamp(), 25u);
        EXPECT_EQ(feed(r, frame5[1]), Bytes(1500, 0x05));
    }
}

// The sender's millisecond clock wraps, and anyone can send a datagram with a member's ID: a
// single forged timestamp must not stop his pictures for good, and a restarted clock is
// followed.
TEST(FrameReassembler, TimestampsWrapAndOneForgedTimestampDoesNotStopTheStream) {
    struct Case {
        const char* name;
        uint32_t first;       // the stream's timestamp before
        uint32_t forged;      // a lone fragment of another frame with this timestamp, or 0
        uint32_t after;       // the stream's timestamps from then on, 40 ms apart
        int framesLostAfter;  // frames of the stream after it that do not complete
    };
    const Case cases[] = {
        {"the clock wraps", 0xFFFFFF00u, 0, 0x00000010u, 0},
        {"forged just below the wrap", 1000, 0xFFFFFFF0u, 1040, 0},
        {"forged far ahead", 1000, 1000 + 0x40000000u, 1040, 1},
        {"forged at the far end of the range", 1000, 1000 + 0x7FFFFFFFu, 1040, 1},
        {"the sender's clock restarted", 500000, 0, 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameReassembler r;
        uint16_t frame = 1;
        ASSERT_EQ(feed(r, datagramsOf(frame++, c.first, 900, 0x11)[0]), Bytes(900, 0x11));
        if (c.forged != 0) {
            EXPECT_FALSE(feed(r, datagramsOf(777, c.forged, 3000, 0x66)[0]));
        }
        // Three-fragment frames: a lost frame costs the stream at most its fragments.
        int lost = 0;
        for (int k = 0; k < 6; ++k) {
            const auto frameData =
                datagramsOf(frame, c.after + static_cast<uint32_t>(k) * 40, 2500, uint8_t(frame));
            std::optional<Bytes> record;
            for (const Bytes& d : frameData) record = feed(r, d);
            if (!record) {
                ++lost;
            } else {
                EXPECT_EQ(*record, Bytes(2500, uint8_t(frame)));
            }
            ++frame;
        }
        EXPECT_EQ(lost, c.framesLostAfter);
    }
}

TEST(LossCounter, CountsGapsBetweenCompletedFrames) {
    struct Case {
        const char* name;
        std::vector<uint16_t> completed;
        uint32_t lost;
    };
    const Case cases[] = {
        {"in sequence", {10, 11, 12}, 0},
        {"65535 then 0", {65534, 65535, 0}, 0},
        {"10 then 13", {10, 13}, 1},
        {"a gap of several is one loss", {10, 20, 21}, 1},
        {"two gaps", {10, 12, 14}, 2},
        {"the same frame again", {10, 11, 11}, 1},
        {"last completed 0 means none yet", {0, 5}, 0},
    };
    for (const auto& c : cases) {
        LossCounter loss;
        uint32_t detected = 0;
        for (auto frame : c.completed) detected += loss.onCompleted(frame) ? 1 : 0;
        EXPECT_EQ(loss.lost(), c.lost) << c.name;
        EXPECT_EQ(detected, c.lost) << c.name;
        EXPECT_EQ(loss.completed(), c.completed.size()) << c.name;
        EXPECT_EQ(loss.takeLostSinceReport(), c.lost) << c.name;
        EXPECT_EQ(loss.lostSinceReport(), 0u) << c.name;
        EXPECT_EQ(loss.lost(), c.lost) << c.name;
    }
}

}  // namespace
}  // namespace jov::video
