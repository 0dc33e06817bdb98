// The synthetic camera: the test pattern at a steady frame rate on a thread of its own, any
// size asked for, numbered from 0 with the capture time burned into each picture.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "camera.h"
#include "test_pattern.h"

namespace jov::camera {
namespace {

class SyntheticCamera final : public Camera {
public:
    SyntheticCamera(Size size, uint32_t fps)
        : size_(size), shortestIntervalUs_(1000000 / fps), intervalUs_(shortestIntervalUs_) {}
    ~SyntheticCamera() override { stop(); }

    Size size() const override {
        std::lock_guard lock(mutex_);
        return size_;
    }

    bool requestSize(Size size) override {
        if (size.width < 16 || size.height < 16 || size.width > 4096 || size.height > 4096) {
            return false;
        }
        std::lock_guard lock(mutex_);
        if (running_) return false;
        size_ = size;
        return true;
    }

    bool requestFrameInterval(uint32_t microseconds) override {
        if (microseconds == 0) return false;
        std::lock_guard lock(mutex_);
        // The setting's rate is the most this camera can do, like a real device's limit.
        intervalUs_ = std::max(microseconds, shortestIntervalUs_);
        return true;
    }

    bool start(FrameCallback onFrame) override {
        std::lock_guard lock(mutex_);
        if (running_ || !onFrame) return false;
        running_ = true;
        stopping_ = false;
        thread_ = std::thread([this, onFrame = std::move(onFrame), size = size_,
                               interval = intervalUs_] { run(onFrame, size, interval); });
        return true;
    }

    void stop() override {
        std::thread thread;
        {
            std::lock_guard lock(mutex_);
            if (!running_) return;
            stopping_ = true;
            thread = std::move(thread_);
        }
        thread.join();
        std::lock_guard lock(mutex_);
        running_ = false;
    }

private:
    void run(const FrameCallback& onFrame, Size size, uint32_t intervalUs) {
        std::vector<uint8_t> picture(static_cast<size_t>(size.width) *
                                     static_cast<size_t>(size.height) * 3);
        auto due = std::chrono::steady_clock::now();
        for (uint32_t number = 0; !stopping_; ++number) {
            std::this_thread::sleep_until(due);
            if (stopping_) break;
            const uint32_t now = monotonicMilliseconds();
            drawTestPattern(picture, size.width, size.height, {number, now});
            onFrame(Frame{picture.data(), picture.size(), size, now});
            due += std::chrono::microseconds(intervalUs);
            // A slow consumer makes frames late, as with a real camera; it does not make
            // them come in a burst afterwards.
            const auto late = std::chrono::steady_clock::now();
            if (due < late) due = late;
        }
    }

    mutable std::mutex mutex_;
    Size size_;
    const uint32_t shortestIntervalUs_;
    uint32_t intervalUs_;
    bool running_ = false;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace

std::unique_ptr<Camera> openSyntheticCamera(Size size, uint32_t fps) {
    if (fps == 0) fps = 30;
    return std::make_unique<SyntheticCamera>(size, fps);
}

}  // namespace jov::camera
