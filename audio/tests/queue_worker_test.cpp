// The bounded queue between two threads: oldest first, the oldest dropped and counted when
// full, what is still queued discarded when the thread stops.
#include "audio/queue_worker.h"

#include <gtest/gtest.h>

#include <future>

namespace jov::wvaudio {
namespace {

// Capacity 3, and the handler blocks on entry 0 until released, so of the posts 1 to 5, entries 4
// and 5 push out 1 and 2: three stay queued and two are dropped.
TEST(QueueWorker, AFullQueueDropsItsOldestAndCountsIt) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> firstTaken;
    std::mutex mutex;
    std::vector<int> handled;
    QueueWorker<int> worker(3, [&](int& n) {
        if (n == 0) {
            firstTaken.set_value();
            released.wait();
        }
        std::lock_guard lock(mutex);
        handled.push_back(n);
    });
    worker.start();
    worker.post(0);
    // Waiting here makes sure entry 0 has left the queue before the others arrive, so it does not
    // take one of the three places.
    firstTaken.get_future().wait();  // the thread is busy with 0
    for (int n = 1; n <= 5; ++n) worker.post(n);
    EXPECT_EQ(worker.queued(), 3u);
    EXPECT_EQ(worker.dropped(), 2u);
    release.set_value();
    // Polls for about a second until the four surviving entries have been handled.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard lock(mutex);
            if (handled.size() == 4) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(handled, (std::vector<int>{0, 3, 4, 5}));
    }
    worker.stop();
}

// Every handler call blocks until release, so stop arrives while one entry may be held by the
// handler and the rest are queued.
TEST(QueueWorker, WhatIsQueuedWhenItStopsIsNeverHandled) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> handled{0};
    QueueWorker<int> worker(10, [&](int&) {
        released.wait();
        ++handled;
    });
    worker.start();
    for (int n = 0; n < 5; ++n) worker.post(n);
    // stop runs on its own thread because it waits for the blocked handler; releasing 20 ms later
    // lets it finish.
    std::thread stopper([&] { worker.stop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release.set_value();
    stopper.join();
    // The count may be 0 if stop came before the thread took its first entry.
    EXPECT_LE(handled, 1) << "only the entry being handled when stop came";
    EXPECT_EQ(worker.queued(), 0u);
}

}  // namespace
}  // namespace jov::wvaudio
