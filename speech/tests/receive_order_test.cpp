// The one-datagram hold: what is played when, for arrivals and 42 ms ticks.
#include <gtest/gtest.h>

#include "speech/receive_order.h"

namespace jov::speech {
namespace {

// Arrival timestamps in the cases are never negative, so -1 cannot be confused with a datagram;
// arrivals are cast to uint32_t.
constexpr int64_t kTick = -1;

struct Case {
    const char* name;
    std::vector<int64_t> events;  // timestamps of arriving datagrams, or kTick
    // For each event, the timestamps released by it: empty when nothing plays, or one.
    std::vector<std::vector<uint32_t>> playedAfterEach;
};

TEST(ReceiveOrder, PlaysEachDatagramOnceInOrderOrDropsTheOneThatCameTooLate) {
    // One datagram is held: in "in order", 100 is held, 140 releases 100, 180 releases 140, the
    // first tick releases 180 and the second finds nothing; in "gap", a tick releases the held 100
    // and then 540 releases 500.
    const Case cases[] = {
        {"in order", {100, 140, 180, kTick, kTick}, {{}, {100}, {140}, {180}, {}}},
        {"swapped", {100, 180, 140, kTick}, {{}, {100}, {140}, {}}},
        {"duplicate", {100, 100, kTick}, {{}, {100}, {}}},
        {"tick first", {kTick, 100, kTick}, {{}, {}, {100}}},
        {"gap", {100, kTick, 500, 540}, {{}, {100}, {}, {500}}},
        {"sender restarted its clock", {4000000000, 20, 60}, {{}, {20}, {}}},
    };
    for (const auto& c : cases) {
        ReceiveOrder order;
        for (size_t i = 0; i < c.events.size(); ++i) {
            std::optional<HeldDatagram> played;
            if (c.events[i] == kTick) {
                played = order.tick();
            } else {
                const auto ts = static_cast<uint32_t>(c.events[i]);
                // Each payload is 40 bytes of the timestamp's low byte, and the sequence number is
                // the event index, so a played payload can be matched to its timestamp.
                played = order.arrive({std::vector<uint8_t>(40, static_cast<uint8_t>(ts)),
                                       static_cast<uint16_t>(i), ts});
            }
            std::vector<uint32_t> got;
            if (played) {
                got.push_back(played->timestampMs);
                EXPECT_EQ(played->payload,
                          std::vector<uint8_t>(40, static_cast<uint8_t>(played->timestampMs)));
            }
            EXPECT_EQ(got, c.playedAfterEach[i]) << c.name << ", event " << i;
        }
    }
}

}  // namespace
}  // namespace jov::speech
