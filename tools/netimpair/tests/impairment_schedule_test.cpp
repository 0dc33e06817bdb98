// The relay's schedule as a pure function: its figures over many datagrams, its repeatability,
// its outages and its delays, without a socket.
#include "tools/netimpair/impairment_schedule.h"

#include <gtest/gtest.h>

#include <cmath>

namespace jov::netimpair {
namespace {

// The number of datagrams decided in each run of the tests below.
constexpr uint64_t kCount = 10000;

// An arrival of 0 keeps outages out of it, so only loss drops datagrams. At a rate of 0 or 1 the
// binomial spread is zero, and the floor of 5 applies.
TEST(ImpairmentSchedule, LossRateOverTenThousandDatagramsIsNearTheAskedRate) {
    for (const double rate : {0.0, 0.02, 0.1, 0.2, 1.0}) {
        for (const uint64_t seed : {1ull, 7ull, 123456789ull}) {
            Conditions conditions;
            conditions.lossRate = rate;
            conditions.seed = seed;
            uint64_t lost = 0;
            for (uint64_t i = 0; i < kCount; ++i) lost += decide(conditions, i, 0).lost;
            // Four standard deviations of a binomial count, and at least a few datagrams.
            const double tolerance = std::max(5.0, 4 * std::sqrt(kCount * rate * (1 - rate)));
            // For example, at rate 0.1: 4·sqrt(10000·0.1·0.9) = 120, so between 880 and 1120
            // losses pass.
            EXPECT_NEAR(static_cast<double>(lost), rate * kCount, tolerance)
                << "rate " << rate << " seed " << seed;
        }
    }
}

TEST(ImpairmentSchedule, LossesDoNotComeInLongRuns) {
    // Independent draws at 10 %: a run of 8 losses in 10,000 has a chance near 1e-4.
    Conditions conditions;
    conditions.lossRate = 0.1;
    conditions.seed = 3;
    int run = 0, longest = 0;
    for (uint64_t i = 0; i < kCount; ++i) {
        // The run grows by one on each loss and falls back to 0 at the first datagram kept.
        run = decide(conditions, i, 0).lost ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LT(longest, 8);
}

// A decision depends only on the conditions, the index and the arrival time, so asking twice must
// agree in both loss and delay. A seed one apart must change more than half of the decisions.
TEST(ImpairmentSchedule, SameSeedSameDecisionsOtherSeedOtherDecisions) {
    Conditions conditions;
    conditions.lossRate = 0.2;
    conditions.delayMs = 30;
    conditions.jitterMs = 20;
    conditions.seed = 42;
    Conditions other = conditions;
    other.seed = 43;
    uint64_t differences = 0;
    for (uint64_t i = 0; i < kCount; ++i) {
        // Arrival is in microseconds: this stream sends one datagram every 20 ms.
        const int64_t arrival = static_cast<int64_t>(i) * 20000;
        const Decision first = decide(conditions, i, arrival);
        const Decision again = decide(conditions, i, arrival);
        ASSERT_EQ(first.lost, again.lost) << i;
        ASSERT_EQ(first.delayUs, again.delayUs) << i;
        const Decision elsewhere = decide(other, i, arrival);
        differences += first.lost != elsewhere.lost || first.delayUs != elsewhere.delayUs;
    }
    EXPECT_GT(differences, kCount / 2);
}

// Outages are given as {start, length} in milliseconds, while arrivals are in microseconds. The
// window is half-open: 999999 and 3000000 fall outside [1000000, 3000000).
TEST(ImpairmentSchedule, AnOutageDropsExactlyItsWindow) {
    Conditions conditions;
    conditions.outages = {{1000, 2000}, {5000, 10}};
    struct Case {
        int64_t arrivalUs;
        bool dropped;
    };
    const Case cases[] = {
        {0, false},      {999999, false},  {1000000, true},  {2500000, true},
        {2999999, true}, {3000000, false}, {4999999, false}, {5000000, true},
        {5009999, true}, {5010000, false}, {9000000, false},
    };
    for (const Case& c : cases) {
        const Decision d = decide(conditions, 0, c.arrivalUs);
        EXPECT_EQ(d.outage, c.dropped) << c.arrivalUs;
        // With no loss rate set, an outage is counted as an outage and never as a loss.
        EXPECT_FALSE(d.lost) << c.arrivalUs;
    }
    // Every datagram of a steady stream inside the window, none outside.
    uint64_t dropped = 0;
    // One datagram each millisecond for 10 s: 2000 fall in the first window and 10 in the second.
    for (int64_t t = 0; t < 10000000; t += 1000) dropped += decide(conditions, 0, t).dropped();
    EXPECT_EQ(dropped, 2000u + 10u);
}

// Each case gives the bounds and the mean that decide's delays must keep over 10000 draws with
// seed 11.
TEST(ImpairmentSchedule, DelaysStayInTheirRange) {
    struct Case {
        JitterShape shape;
        double delayMs, jitterMs;
        double lowMs, highMs;  // every delay within
        double meanMs;         // and their mean near this
    };
    const Case cases[] = {
        {JitterShape::uniform, 40, 0, 40, 40, 40},
        {JitterShape::uniform, 30, 20, 10, 50, 30},
        {JitterShape::normal, 100, 10, 70, 130, 100},
        // Jitter larger than the delay: cut at zero, so the mean moves up.
        {JitterShape::uniform, 5, 20, 0, 25, 7.8},
    };
    for (const Case& c : cases) {
        Conditions conditions;
        conditions.shape = c.shape;
        conditions.delayMs = c.delayMs;
        conditions.jitterMs = c.jitterMs;
        conditions.seed = 11;
        double sum = 0, low = 1e9, high = -1;
        for (uint64_t i = 0; i < kCount; ++i) {
            const double ms = decide(conditions, i, 0).delayUs / 1000.0;
            sum += ms;
            low = std::min(low, ms);
            high = std::max(high, ms);
        }
        EXPECT_GE(low, c.lowMs) << c.delayMs << "+-" << c.jitterMs;
        EXPECT_LE(high, c.highMs) << c.delayMs << "+-" << c.jitterMs;
        // The tolerance grows with the jitter. For 30 ± 20 it is 0.5 + 0.6 = 1.1 ms.
        EXPECT_NEAR(sum / kCount, c.meanMs, 0.5 + c.jitterMs * 0.03)
            << c.delayMs << "+-" << c.jitterMs;
        if (c.jitterMs > 0) {
            // A spread narrower than the jitter would mean the jitter was barely drawn at all.
            EXPECT_GT(high - low, c.jitterMs) << "no spread";
        }
    }
}

// Datagrams arrive 0.3 ms apart against a 25 ms delay, so many are in flight together. With a
// fixed delay, though, their due times still rise in step with their arrivals. Dropped datagrams
// have no due time and are skipped.
TEST(ImpairmentSchedule, WithoutJitterDatagramsLeaveInTheOrderTheyCame) {
    Conditions conditions;
    conditions.delayMs = 25;
    conditions.lossRate = 0.1;
    int64_t lastDue = -1;
    for (uint64_t i = 0; i < kCount; ++i) {
        const int64_t arrival = static_cast<int64_t>(i) * 300;  // faster than the delay
        const Decision d = decide(conditions, i, arrival);
        if (d.dropped()) continue;
        ASSERT_GE(arrival + d.delayUs, lastDue) << i;
        lastDue = arrival + d.delayUs;
    }
}

TEST(ImpairmentSchedule, JitterWiderThanTheGapReorders) {
    Conditions conditions;
    conditions.delayMs = 30;
    conditions.jitterMs = 20;
    int64_t lastDue = -1;
    uint64_t overtaken = 0;
    for (uint64_t i = 0; i < kCount; ++i) {
        // The delay is decided at arrival 0 and then added to the datagram's own send time, 20 ms
        // apart.
        const int64_t due = static_cast<int64_t>(i) * 20000 + decide(conditions, i, 0).delayUs;
        // A datagram counts as overtaken when some earlier one is due later. lastDue keeps the
        // latest due time so far.
        overtaken += due < lastDue;
        lastDue = std::max(lastDue, due);
    }
    // A 20 ms gap against a 40 ms wide spread: a good share arrive after a later one.
    EXPECT_GT(overtaken, kCount / 20);
    EXPECT_LT(overtaken, kCount / 2);
}

// Start and length must both be present, be non-negative integers and be joined by '+', with
// nothing after. "0+1" is the smallest window accepted.
TEST(ImpairmentSchedule, OutageTextIsStartPlusLength) {
    struct Case {
        const char* text;
        bool valid;
        int64_t start, length;
    };
    const Case cases[] = {
        {"5000+2000", true, 5000, 2000}, {"0+1", true, 0, 1},    {"5000", false, 0, 0},
        {"+2000", false, 0, 0},          {"5000+", false, 0, 0}, {"-1+5", false, 0, 0},
        {"5000+2000x", false, 0, 0},     {"a+b", false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto outage = parseOutage(c.text);
        ASSERT_EQ(outage.has_value(), c.valid) << c.text;
        if (!outage) continue;
        EXPECT_EQ(outage->startMs, c.start) << c.text;
        EXPECT_EQ(outage->lengthMs, c.length) << c.text;
    }
}

}  // namespace
}  // namespace jov::netimpair
