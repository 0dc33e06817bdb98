// Pacing of the file and null devices.
#include "platform/audio/device_thread.h"

#include "platform/audio/audio_device.h"

namespace jov::audio {

DeviceThread::DeviceThread(std::chrono::nanoseconds period, std::function<bool()> step)
    : period_(period), step_(std::move(step)), thread_([this] { run(); }) {}

DeviceThread::~DeviceThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void DeviceThread::run() {
    using Clock = std::chrono::steady_clock;
    // The first step is due one period after the start, not at once.
    auto due = Clock::now() + period_;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (period_.count() > 0) {
                wake_.wait_until(lock, due, [this] { return stopping_; });
            }
            if (stopping_) return;
        }
        // The step runs with the mutex released, so the destructor can set stopping_ meanwhile;
        // the flag is seen before the next wait.
        if (!step_()) return;
        due += period_;
        const auto now = Clock::now();
        // If a step takes 200 ms, due ends up 160 ms behind, which is more than 3 × 40. So due
        // resets to now, and only one step follows at once.
        if (now - due > kBuffersInFlight * period_) due = now;
    }
}

}  // namespace jov::audio
