// The thread behind the file and null devices: runs one step per 40 ms buffer at real time, or
// back to back, until the step says it is done or the device is closed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace jov::audio {

class DeviceThread {
  public:
    // `step` runs for the first time one period after the start, like a buffer that has just
    // been recorded or played. A zero period runs the steps back to back. Returning false ends
    // the thread. A step that falls more than `kBuffersInFlight` periods behind does not try to
    // catch up beyond that: the device had no more buffers to hold.
    DeviceThread(std::chrono::nanoseconds period, std::function<bool()> step);
    ~DeviceThread();  // stops and joins

    DeviceThread(const DeviceThread&) = delete;
    DeviceThread& operator=(const DeviceThread&) = delete;

  private:
    void run();

    const std::chrono::nanoseconds period_;
    const std::function<bool()> step_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once everything above is ready
};

constexpr std::chrono::nanoseconds kBufferPeriod = std::chrono::milliseconds(40);

}  // namespace jov::audio
