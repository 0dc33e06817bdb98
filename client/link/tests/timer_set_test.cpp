// Numbered timers: ticks carry their number, the scale shortens every period, a handler may stop
// its own timer, and starting a running timer restarts it rather than adding a second one.
#include "client/link/timer_set.h"

#include <gtest/gtest.h>

#include "client/link/tests/event_loop.h"

namespace jov::client::link {
namespace {

using testing::waitUntil;

TEST(TimerSet, TicksCarryTheirNumberAndAHandlerMayStopItsOwnTimer) {
    testing::application();
    std::vector<int> ticks;
    TimerSet* self = nullptr;
    TimerSet timers(
        [&](int timer) {
            ticks.push_back(timer);
            if (timer == 105 && std::count(ticks.begin(), ticks.end(), 105) == 3) self->stop(105);
        },
        0.01);
    self = &timers;
    EXPECT_EQ(timers.scaled(5000), 50);
    EXPECT_EQ(timers.scaled(20), 1);  // never zero
    timers.start(105, 5000);
    timers.start(TimerId::KeepAlive, 18000);
    timers.start(TimerId::KeepAlive, 18000);  // restarted with the same period
    ASSERT_TRUE(waitUntil([&] { return std::count(ticks.begin(), ticks.end(), 12) >= 4; }));
    EXPECT_EQ(std::count(ticks.begin(), ticks.end(), 105), 3);
    EXPECT_FALSE(timers.running(105));
    EXPECT_TRUE(timers.running(12));
    timers.stopAll();
    EXPECT_FALSE(timers.running(12));
}

}  // namespace
}  // namespace jov::client::link
