// The synthetic camera: the test pattern at a steady frame rate on a thread of its own, any
// size asked for, numbered from 0 with the capture time burned into each picture.
#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "camera.h"
#include "capture_thread.h"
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
        if (thread_) return false;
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
        if (thread_ || !onFrame) return false;
        const Size size = size_;
        std::vector<uint8_t> picture(static_cast<size_t>(size.width) *
                                     static_cast<size_t>(size.height) * 3);
        thread_ = std::make_unique<CaptureThread>(
            std::chrono::microseconds(intervalUs_),
            [onFrame = std::move(onFrame), size, picture = std::move(picture),
             number = uint32_t{0}]() mutable {
                const uint32_t now = monotonicMilliseconds();
                drawTestPattern(picture, size.width, size.height, {number++, now});
                onFrame(Frame{picture.data(), picture.size(), size, now});
                return true;
            });
        return true;
    }

    void stop() override {
        std::unique_ptr<CaptureThread> thread;
        {
            std::lock_guard lock(mutex_);
            thread = std::move(thread_);
        }
        thread.reset();  // outside the lock: a frame callback may ask for the size
    }

  private:
    mutable std::mutex mutex_;
    Size size_;
    const uint32_t shortestIntervalUs_;
    uint32_t intervalUs_;
    std::unique_ptr<CaptureThread> thread_;
};

}  // namespace

std::unique_ptr<Camera> openSyntheticCamera(Size size, uint32_t fps) {
    if (fps == 0) fps = 30;
    return std::make_unique<SyntheticCamera>(size, fps);
}

}  // namespace jov::camera
