// The thread behind every camera: one capture step after another, at the camera's frame pace
// or at the device's own, until the step says it is done or the camera stops it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace jov::camera {

class CaptureThread {
  public:
    // With a period, `step` runs at once (streaming starts with a frame) and then once per
    // period; a step that runs late delays the next ones rather than bringing a burst of
    // catch-up frames, as with a real camera. A zero period runs the steps back to back: each
    // waits for its device itself, for a bounded time, so that stopping stays prompt.
    // Returning false ends the thread; so does an exception, which is logged.
    CaptureThread(std::chrono::nanoseconds period, std::function<bool()> step);
    ~CaptureThread();  // stops and joins: no step runs once it returns

    CaptureThread(const CaptureThread&) = delete;
    CaptureThread& operator=(const CaptureThread&) = delete;

  private:
    void run();

    const std::chrono::nanoseconds period_;
    const std::function<bool()> step_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once everything above is ready
};

}  // namespace jov::camera
