// VfwCapture: the capture front end the client uses. It connects a camera of the camera
// layer, keeps the capture format in force, and for every captured frame applies the rate
// limit, runs the engine's frame step and draws the local preview and the second view.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "endpoint_view.h"
#include "platform/camera/camera.h"
#include "video_engine.h"

namespace jov::video {

// The capture size a size code asks for; nothing keeps the device's own size.
std::optional<camera::Size> sizeForCode(int32_t sizeCode);

class VfwCapture {
  public:
    // `connect` gives capture driver n or null; the default uses the camera layer's setting.
    using Connector = std::unique_ptr<camera::Camera> (*)(int driverNumber);
    explicit VfwCapture(VideoEngine& engine, Connector connect = &camera::connectCamera)
        : engine_(engine), connect_(connect) {}
    ~VfwCapture() { unload(); }
    VfwCapture(const VfwCapture&) = delete;
    VfwCapture& operator=(const VfwCapture&) = delete;

    // VFWInitVideo: true when a camera among drivers 0 to 8 is connected and streaming.
    bool init(const ViewPlacement& main, int32_t sizeCode, int32_t reserved);
    void setMainWindow(const ViewPlacement& main);
    void showViewWindow(const ViewPlacement& view);
    void hide(int32_t flag);
    void startTransmission(uint32_t localSourceId);
    void stopTransmission();
    // VFWUnloadVideo: stops capture and disconnects; the compressor stays as it is.
    void unload();

    std::optional<CaptureFormat> captureFormat() const;
    bool transmitting() const { return transmitting_.load(); }

    // The frame callback (the camera's thread); public so tests can feed frames directly.
    void onFrame(const camera::Frame& frame);

  private:
    VideoEngine& engine_;
    Connector connect_;
    std::atomic<bool> transmitting_{false};

    mutable std::mutex mutex_;  // guards what the user-interface thread changes below
    std::unique_ptr<camera::Camera> camera_;
    std::optional<CaptureFormat> format_;
    ViewPlacement main_;  // the show field stands for "not hidden"
    ViewPlacement view_;
    int32_t sizeCode_ = 0;
    int32_t reserved_ = 0;
};

}  // namespace jov::video
