// The file camera: pictures of a Y4M file at the file's frame rate (or slower, if asked),
// from the start again at its end, as driver 0. The file's size is the only one it offers.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "camera.h"
#include "y4m_reader.h"

namespace jov::camera {
namespace {

class Y4mCamera final : public Camera {
public:
    Y4mCamera(std::string path, Y4mFormat format)
        : path_(std::move(path)),
          format_(format),
          shortestIntervalUs_(static_cast<uint32_t>(1000000ull * format.rateDenominator /
                                                    format.rateNumerator)),
          intervalUs_(shortestIntervalUs_) {}
    ~Y4mCamera() override { stop(); }

    Size size() const override { return {format_.width, format_.height}; }
    bool requestSize(Size size) override { return size == this->size(); }
    bool requestFrameInterval(uint32_t microseconds) override {
        std::lock_guard lock(mutex_);
        intervalUs_ = std::max(microseconds, shortestIntervalUs_);
        return true;
    }

    bool start(FrameCallback onFrame) override {
        std::lock_guard lock(mutex_);
        if (running_ || !onFrame) return false;
        running_ = true;
        stopping_ = false;
        thread_ = std::thread([this, onFrame = std::move(onFrame), interval = intervalUs_] {
            run(onFrame, interval);
        });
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
    void run(const FrameCallback& onFrame, uint32_t intervalUs) {
        std::ifstream in;
        Y4mReader reader;
        std::vector<uint8_t> picture;
        auto due = std::chrono::steady_clock::now();
        while (!stopping_) {
            std::this_thread::sleep_until(due);
            due += std::chrono::microseconds(intervalUs);
            const auto late = std::chrono::steady_clock::now();
            if (due < late) due = late;
            if (!reader.readFrame(in, picture)) {
                // The end of the file, or damage: from the start again. A file that changed
                // under the camera gives nothing until it is as it was.
                in = std::ifstream(path_, std::ios::binary);
                if (!reader.open(in) || reader.format() != format_ ||
                    !reader.readFrame(in, picture)) {
                    continue;
                }
            }
            onFrame(Frame{picture.data(), picture.size(), size(), monotonicMilliseconds()});
        }
    }

    const std::string path_;
    const Y4mFormat format_;
    const uint32_t shortestIntervalUs_;
    std::mutex mutex_;
    uint32_t intervalUs_;
    bool running_ = false;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace

std::unique_ptr<Camera> openY4mCamera(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Y4mReader reader;
    if (!in || !reader.open(in)) return nullptr;
    return std::make_unique<Y4mCamera>(path, reader.format());
}

}  // namespace jov::camera
