// The release rules, arrival by arrival: what is played, in which order, and what becomes the
// reference.
#include "audio/reorder_list.h"

#include <gtest/gtest.h>

namespace jov::wvaudio {
namespace {

// An arrival (a timestamp) or a 42 ms tick (kTick).
constexpr int64_t kTick = -1;

// Every packet gets a 40-byte zero payload; the default first and second bytes are those the list
// plays, and other values show what it releases without playing.
RtpPacket packet(uint32_t timestamp, uint16_t sequence, uint8_t first = 0x80,
                 uint8_t second = 0x12) {
    RtpPacket p;
    p.first = first;
    p.second = second;
    p.timestampMs = timestamp;
    p.sequence = sequence;
    p.payload.assign(40, 0);
    return p;
}

// Runs the events; sequence numbers count the arrivals from 1. Returns the timestamps played.
std::vector<uint32_t> run(ReorderList& list, const std::vector<int64_t>& events) {
    // Only calls that return a packet add to the result, so arrivals that are held or dropped
    // leave no trace in it.
    std::vector<uint32_t> played;
    uint16_t sequence = 1;
    for (const int64_t e : events) {
        auto out =
            e == kTick ? list.tick() : list.arrive(packet(static_cast<uint32_t>(e), sequence++));
        if (out) played.push_back(out->timestampMs);
    }
    return played;
}

struct Case {
    const char* name;
    std::vector<int64_t> events;
    std::vector<uint32_t> played;
    uint32_t reference;
};

// Each case runs on a fresh list; in the steady stream, 1040 releases 1000 and 1080 releases 1040,
// leaving 1080 held, so the reference is 1040, the last timestamp played.
TEST(ReorderList, ReleaseRules) {
    const Case cases[] = {
        {"a lone packet waits for the tick", {1000}, {}, 0},
        {"the tick releases it", {1000, kTick}, {1000}, 1000},
        {"a steady stream is played one behind", {1000, 1040, 1080}, {1000, 1040}, 1040},
        {"swapped arrivals are played in order",
         {1000, 1080, 1040, kTick, kTick},
         {1000, 1040, 1080},
         1080},
        {"1300 is 60 ms or more ahead: skipped, it becomes the reference",
         {1000, 1040, 1300, 1340, kTick},
         {1000, 1040, 1340},
         1340},
        {"59 ms ahead is still played", {1000, 1059, kTick}, {1000, 1059}, 1059},
        {"900 after 1040 was played is dropped and becomes the reference; 940 is accepted",
         {1000, 1040, kTick, 900, 940, kTick},
         {1000, 1040, 940},
         940},
        {"an old packet while one waits is dropped without moving the reference",
         {1000, 1040, 900, kTick},
         {1000, 1040},
         1040},
        {"the first packet ever is played however far from 0",
         {4000000000, kTick},
         {4000000000u},
         4000000000u},
        {"a tick with nothing waiting does nothing", {kTick, kTick}, {}, 0},
    };
    for (const auto& c : cases) {
        ReorderList list;
        EXPECT_EQ(run(list, c.events), c.played) << c.name;
        EXPECT_EQ(list.reference(), c.reference) << c.name;
        // Each case must end with at most one packet held.
        EXPECT_LE(list.waiting(), 1u) << c.name;
    }
}

// Each arrival releases the packet held before it; an unplayable release returns nothing, and
// lastSequencePlayed stays 0 until a playable packet comes out.
TEST(ReorderList, OtherVersionsAndPayloadTypesAreReleasedInTurnButNeverPlayed) {
    ReorderList list;
    EXPECT_FALSE(list.arrive(packet(1000, 1, 0x80, 0x00)));  // payload type 0
    EXPECT_FALSE(list.arrive(packet(1040, 2, 0x40, 0x12)));  // version 1: releases 1000, dropped
    EXPECT_FALSE(list.arrive(packet(1080, 3, 0x80, 0x92)));  // marker set, type 18: releases 1040
    EXPECT_EQ(list.lastSequencePlayed(), 0);
    // The marker bit does not stop play: 1080 with second byte 0x92 comes out at the tick, and
    // lastSequencePlayed becomes its sequence 3.
    const auto played = list.tick();
    ASSERT_TRUE(played);
    EXPECT_EQ(played->timestampMs, 1080u);
    EXPECT_EQ(list.lastSequencePlayed(), 3);
}

// The second arrival with timestamp 1000 releases the first (sequence 1), and the tick then
// releases sequence 2.
TEST(ReorderList, EqualTimestampsLeaveInArrivalOrder) {
    ReorderList list;
    list.arrive(packet(1000, 1));
    auto first = list.arrive(packet(1000, 2));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->sequence, 1);
    auto second = list.tick();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->sequence, 2);
}

}  // namespace
}  // namespace jov::wvaudio
