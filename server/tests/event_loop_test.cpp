// The server's event loop: timers run in the order they fall due and a cancelled one never
// runs, work posted from another thread wakes a waiting loop, deferred work runs after the
// turn's events, and a descriptor unwatched by an earlier handler of the same turn is not
// called with the event already fetched for it.
#include "server/event_loop.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace jov::server {
namespace {

using namespace std::chrono_literals;

void turnUntil(EventLoop& loop, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < deadline) loop.runOnce(20ms);
}

TEST(EventLoop, TimersRunInOrderOfTheirDueTimeAndACancelledOneNever) {
    EventLoop loop;
    std::string ran;
    loop.after(30ms, [&] { ran += "c"; });
    loop.after(10ms, [&] { ran += "a"; });
    const auto cancelled = loop.after(20ms, [&] { ran += "x"; });
    loop.after(20ms, [&] {
        ran += "b";
        loop.after(0ms, [&] { ran += "d"; });  // armed by a timer, due before "c"
    });
    loop.cancel(cancelled);
    turnUntil(loop, [&] { return ran.size() >= 4; });
    loop.runOnce(40ms);
    EXPECT_EQ(ran, "abdc");
}

TEST(EventLoop, PostedWorkWakesTheLoopAndDeferredWorkFollowsTheTurnsEvents) {
    EventLoop loop;
    std::vector<std::string> order;
    std::thread poster([&] {
        std::this_thread::sleep_for(50ms);
        loop.post([&] {
            order.push_back("posted");
            loop.defer([&] {
                order.push_back("deferred");
                loop.defer([&] { order.push_back("deferred by deferred"); });
            });
        });
    });
    const auto started = std::chrono::steady_clock::now();
    loop.runOnce(5000ms);  // returns on the post, long before its bound
    poster.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4000ms);
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "deferred", "deferred by deferred"}));
}

TEST(EventLoop, ADescriptorUnwatchedEarlierInTheTurnIsNotCalled) {
    EventLoop loop;
    int first[2], second[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, first), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, second), 0);
    int calls = 0;
    // Whichever handler runs first unwatches the other: exactly one runs, though both
    // descriptors are readable in the same turn.
    char byte = 0;
    loop.watch(first[0], EPOLLIN, [&](uint32_t) {
        ++calls;
        EXPECT_EQ(::read(first[0], &byte, 1), 1);
        loop.unwatch(second[0]);
    });
    loop.watch(second[0], EPOLLIN, [&](uint32_t) {
        ++calls;
        EXPECT_EQ(::read(second[0], &byte, 1), 1);
        loop.unwatch(first[0]);
    });
    ASSERT_EQ(::write(first[1], "x", 1), 1);
    ASSERT_EQ(::write(second[1], "y", 1), 1);
    loop.runOnce(1000ms);
    loop.runOnce(50ms);
    EXPECT_EQ(calls, 1);
    for (int fd : {first[0], first[1], second[0], second[1]}) ::close(fd);
}

TEST(EventLoop, QuitEndsRun) {
    EventLoop loop;
    loop.after(10ms, [&] { loop.quit(); });
    loop.run();
    EXPECT_FALSE(loop.runOnce(0ms));
}

}  // namespace
}  // namespace jov::server
