// CaptureFrontEnd: what the two capture front ends share. Where the local picture goes (main
// window with its hide flag, second view), the capture format in force, the transmitting flag,
// the connected camera and the screen-image hook; and the steps a captured frame goes
// through, which each front end runs in its own order: draw the local picture, offer the frame
// to the screen-image hook, and run the engine's frame step when the rate limit lets it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "endpoint_view.h"
#include "outside_hooks.h"
#include "platform/camera/camera.h"
#include "video_engine.h"

namespace jov::video {

// The capture size a size code asks for; nothing keeps the device's own size.
std::optional<camera::Size> sizeForCode(int32_t sizeCode);

class CaptureFrontEnd {
  public:
    // `connect` gives camera n or null; the default uses the camera layer's setting.
    using Connector = std::unique_ptr<camera::Camera> (*)(int number);

    CaptureFrontEnd(const CaptureFrontEnd&) = delete;
    CaptureFrontEnd& operator=(const CaptureFrontEnd&) = delete;

    void setMainWindow(const ViewPlacement& main);
    void showViewWindow(const ViewPlacement& view);
    void hide(int32_t flag);
    // Opens the engine's compressor for this front end's capture format and sets the flag.
    void startTransmission(uint32_t localSourceId);
    // Clears the flag first, so the capture thread starts no frame step on a closing
    // compressor, then closes the compressor.
    void stopTransmission();

    std::optional<CaptureFormat> captureFormat() const;
    bool transmitting() const { return transmitting_.load(); }

  protected:
    // The screen-image library is bound now, from the engine's file for it.
    CaptureFrontEnd(VideoEngine& engine, Connector connect);
    // Derived front ends stop the camera in their own destructor: its callback reaches them.
    ~CaptureFrontEnd() = default;

    // What a frame is drawn and offered with, taken under the lock once per frame.
    struct LocalPicture {
        CaptureFormat format;
        ViewPlacement main;  // its show field stands for "not hidden"
        ViewPlacement view;
    };

    // Stores the main window (not hidden) and the size code.
    void place(const ViewPlacement& main, int32_t sizeCode);
    // Asks `camera` for the size code's size and 30 frames a second, stores the format in
    // force, clears the transmitting flag and starts streaming into `onFrame`. False when
    // streaming fails; the camera is then dropped.
    bool startCamera(std::unique_ptr<camera::Camera> camera, camera::FrameCallback onFrame);
    // Stops and drops the camera; no frame callback runs once it returns.
    void stopCamera();

    // Nothing when no format is stored or the frame is not of it.
    std::optional<LocalPicture> pictureFor(const camera::Frame& frame) const;
    void draw(const LocalPicture& local, const camera::Frame& frame) const;
    void offerToScreenImage(const LocalPicture& local, const camera::Frame& frame) const;
    // The frame step, when transmitting and the rate limit admits a frame at `clockMs`.
    void sendIfDue(const camera::Frame& frame, uint32_t clockMs);

    VideoEngine& engine_;
    const Connector connect_;

  private:
    const ScreenImageHook screenImage_;
    std::atomic<bool> transmitting_{false};

    mutable std::mutex mutex_;  // guards what the user-interface thread changes below
    std::unique_ptr<camera::Camera> camera_;
    std::optional<CaptureFormat> format_;
    ViewPlacement main_;
    ViewPlacement view_;
    int32_t sizeCode_ = 0;
};

}  // namespace jov::video
