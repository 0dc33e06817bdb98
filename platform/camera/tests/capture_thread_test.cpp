// The camera's capture thread: the first step at once, then steps at the period's pace without
// a burst after a late one, back to back without a period, a prompt stop even in the middle of
// a long period, and an end when the step says so or throws.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/camera/camera.h"
#include "platform/camera/capture_thread.h"

namespace jov::camera {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Bounds that only a hang or a missed wake-up would break.
constexpr auto kPrompt = 5s;

// When each step began, and a way to wait for the n-th.
class StepLog {
  public:
    void record() {
        std::lock_guard lock(mutex_);
        times_.push_back(Clock::now());
        arrived_.notify_all();
    }
    bool waitFor(size_t count, std::chrono::milliseconds timeout = 20s) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, timeout, [&] { return times_.size() >= count; });
    }
    std::vector<Clock::time_point> times() {
        std::lock_guard lock(mutex_);
        return times_;
    }
    size_t count() { return times().size(); }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Clock::time_point> times_;
};

TEST(CaptureThread, TheFirstStepRunsAtOnceAndTheNextOnesAtThePeriod) {
    StepLog log;
    const auto start = Clock::now();
    {
        CaptureThread thread(30ms, [&] {
            log.record();
            return true;
        });
        ASSERT_TRUE(log.waitFor(8));
    }
    const auto times = log.times();
    EXPECT_LT(times[0] - start, kPrompt);
    // Never faster than the pace, counted from the start: a frame before its time would be
    // a burst.
    for (size_t k = 1; k < 8; ++k) {
        EXPECT_GE(times[k] - start, static_cast<int>(k) * 30ms) << "step " << k;
    }
}

TEST(CaptureThread, ALateStepDelaysTheNextOnesInsteadOfBringingABurst) {
    StepLog log;
    std::atomic<int> steps{0};
    CaptureThread thread(20ms, [&] {
        log.record();
        if (++steps == 2) std::this_thread::sleep_for(300ms);  // a slow consumer
        return true;
    });
    ASSERT_TRUE(log.waitFor(7));
    const auto times = log.times();
    // After the slow second step, the third comes at once (it is late) and the ones after it
    // at the pace again. Catching up would owe some fifteen frames and bring them at once;
    // four periods after the third step there are four more (half of that allows for a busy
    // machine that starts a step late).
    EXPECT_GE(times[6] - times[2], 2 * 20ms);
}

TEST(CaptureThread, WithoutAPeriodStepsRunBackToBack) {
    std::atomic<int> steps{0};
    StepLog log;
    {
        CaptureThread thread(0ns, [&] {
            if (++steps == 1000) log.record();
            return true;
        });
        ASSERT_TRUE(log.waitFor(1));
    }
    EXPECT_GE(steps.load(), 1000);
}

TEST(CaptureThread, StopsPromptlyInTheMiddleOfALongPeriod) {
    StepLog log;
    auto thread = std::make_unique<CaptureThread>(1h, [&] {
        log.record();
        return true;
    });
    ASSERT_TRUE(log.waitFor(1));
    const auto stopping = Clock::now();
    thread.reset();
    EXPECT_LT(Clock::now() - stopping, kPrompt);
    EXPECT_EQ(log.count(), 1u);
}

TEST(CaptureThread, NoStepRunsAfterTheStop) {
    std::atomic<bool> stopped{false};
    std::atomic<int> afterStop{0};
    StepLog log;
    {
        CaptureThread thread(1ms, [&] {
            if (stopped) ++afterStop;
            log.record();
            std::this_thread::sleep_for(2ms);
            return true;
        });
        ASSERT_TRUE(log.waitFor(5));
    }
    stopped = true;
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(afterStop, 0);
}

TEST(CaptureThread, EndsWhenTheStepSaysSoOrThrows) {
    StepLog ending, throwing;
    {
        CaptureThread thread(1ms, [&] {
            ending.record();
            return ending.count() < 3;
        });
        CaptureThread failing(1ms, [&]() -> bool {
            throwing.record();
            throw std::runtime_error("the device went away");
        });
        ASSERT_TRUE(ending.waitFor(3));
        ASSERT_TRUE(throwing.waitFor(1));
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(ending.count(), 3u);
    EXPECT_EQ(throwing.count(), 1u);
}

// Through a camera: at one frame in five seconds, stop() still returns at once.
TEST(CaptureThread, ASlowSyntheticCameraStopsPromptly) {
    auto camera = openSyntheticCamera({176, 144}, 30);
    ASSERT_TRUE(camera->requestFrameInterval(5'000'000));
    StepLog log;
    ASSERT_TRUE(camera->start([&](const Frame&) { log.record(); }));
    ASSERT_TRUE(log.waitFor(1));
    const auto stopping = Clock::now();
    camera->stop();
    EXPECT_LT(Clock::now() - stopping, 2s);
    EXPECT_EQ(log.count(), 1u);
}

}  // namespace
}  // namespace jov::camera
