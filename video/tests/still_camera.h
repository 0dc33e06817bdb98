// A camera the test drives: it delivers only the frames a test feeds to the front end itself.
#pragma once

#include "platform/camera/camera.h"

namespace jov::video::testing {

class StillCamera final : public camera::Camera {
  public:
    explicit StillCamera(camera::Size own, bool acceptsSizes = true)
        : size_(own), acceptsSizes_(acceptsSizes) {}
    camera::Size size() const override { return size_; }
    bool requestSize(camera::Size size) override {
        if (acceptsSizes_) size_ = size;
        return acceptsSizes_;
    }
    bool requestFrameInterval(uint32_t) override { return true; }
    bool start(camera::FrameCallback) override { return true; }
    void stop() override {}

  private:
    camera::Size size_;
    bool acceptsSizes_;
};

}  // namespace jov::video::testing
