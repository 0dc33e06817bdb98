// Pacing and stopping of the camera threads.
#include "platform/camera/capture_thread.h"

#include "platform/log/log.h"

namespace jov::camera {

CaptureThread::CaptureThread(std::chrono::nanoseconds period, std::function<bool()> step)
    : period_(period), step_(std::move(step)), thread_([this] { run(); }) {}

CaptureThread::~CaptureThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void CaptureThread::run() {
    using Clock = std::chrono::steady_clock;
    auto due = Clock::now();
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (period_.count() > 0) {
                wake_.wait_until(lock, due, [this] { return stopping_; });
            }
            if (stopping_) return;
        }
        try {
            if (!step_()) return;
        } catch (...) {
            // Escaping a thread of ours it would end the host; the capture ends instead.
            logging::logCurrentException("camera: capture");
            return;
        }
        if (period_.count() > 0) {
            due += period_;
            const auto now = Clock::now();
            if (due < now) due = now;
        }
    }
}

}  // namespace jov::camera
