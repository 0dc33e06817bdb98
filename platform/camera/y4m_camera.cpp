// The file camera: pictures of a Y4M file at the file's frame rate (or slower, if asked),
// from the start again at its end, as driver 0. The file's size is the only one it offers.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "camera.h"
#include "capture_thread.h"
#include "y4m_reader.h"

namespace jov::camera {
namespace {

class Y4mCamera final : public Camera {
  public:
    Y4mCamera(std::string path, Y4mFormat format)
        : path_(std::move(path)),
          format_(format),
          shortestIntervalUs_(
              static_cast<uint32_t>(1000000ull * format.rateDenominator / format.rateNumerator)),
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
        if (thread_ || !onFrame) return false;
        thread_ = std::make_unique<CaptureThread>(
            std::chrono::microseconds(intervalUs_),
            [this, onFrame = std::move(onFrame), playback = std::make_shared<Playback>()] {
                showNextPicture(*playback, onFrame);
                return true;  // a file unreadable this time may be readable the next
            });
        return true;
    }

    void stop() override {
        std::unique_ptr<CaptureThread> thread;
        {
            std::lock_guard lock(mutex_);
            thread = std::move(thread_);
        }
        thread.reset();  // outside the lock, as every camera stops
    }

  private:
    // What one run of the camera reads: the open file and where in it.
    struct Playback {
        std::ifstream in;
        Y4mReader reader;
        std::vector<uint8_t> picture;
    };

    void showNextPicture(Playback& playback, const FrameCallback& onFrame) {
        if (!playback.reader.readFrame(playback.in, playback.picture)) {
            // The end of the file, or damage: from the start again. A file that changed
            // under the camera gives nothing until it is as it was.
            playback.in = std::ifstream(path_, std::ios::binary);
            if (!playback.reader.open(playback.in) || playback.reader.format() != format_ ||
                !playback.reader.readFrame(playback.in, playback.picture)) {
                return;
            }
        }
        onFrame(Frame{playback.picture.data(), playback.picture.size(), size(),
                      monotonicMilliseconds()});
    }

    const std::string path_;
    const Y4mFormat format_;
    const uint32_t shortestIntervalUs_;
    std::mutex mutex_;
    uint32_t intervalUs_;
    std::unique_ptr<CaptureThread> thread_;
};

}  // namespace

std::unique_ptr<Camera> openY4mCamera(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Y4mReader reader;
    if (!in || !reader.open(in)) return nullptr;
    return std::make_unique<Y4mCamera>(path, reader.format());
}

}  // namespace jov::camera
