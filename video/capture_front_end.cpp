// The state and frame steps both capture front ends share.
#include "capture_front_end.h"

namespace jov::video {
namespace {

// 33333 µs is 1,000,000 / 30 rounded down.
constexpr uint32_t kFrameIntervalUs = 33333;  // 30 frames a second

}  // namespace

// Only codes 1, 3, 4 and 8 name a size; any other code, for example 2 or 0, gives nothing, and the
// camera then keeps its own size.
std::optional<camera::Size> sizeForCode(int32_t sizeCode) {
    switch (sizeCode) {
        case 1:
            return camera::Size{176, 144};
        case 3:
            return camera::Size{320, 240};
        case 4:
            return camera::Size{352, 288};
        case 8:
            return camera::Size{640, 480};
        default:
            return std::nullopt;
    }
}

// The screen-image hook is copied from the engine's hook files once, at construction.
CaptureFrontEnd::CaptureFrontEnd(VideoEngine& engine, Connector connect)
    : engine_(engine), connect_(connect), screenImage_(engine.hookFiles().screenImage) {}

// A new placement always starts shown, whatever show value the caller passed.
void CaptureFrontEnd::place(const ViewPlacement& main, int32_t sizeCode) {
    std::lock_guard lock(mutex_);
    main_ = main;
    main_.show = 1;
    sizeCode_ = sizeCode;
}

// The size code is read under the lock, but the camera is asked outside it; the stored format
// comes from camera->size() after the requests, so it is whatever size the device actually settled
// on.
bool CaptureFrontEnd::startCamera(std::unique_ptr<camera::Camera> camera,
                                  camera::FrameCallback onFrame) {
    int32_t sizeCode = 0;
    {
        std::lock_guard lock(mutex_);
        sizeCode = sizeCode_;
    }
    // A refused size leaves the device's own, which the stored format then carries.
    if (const auto size = sizeForCode(sizeCode)) camera->requestSize(*size);
    camera->requestFrameInterval(kFrameIntervalUs);
    const camera::Size size = camera->size();
    // Cleared before streaming starts, so frames from the new stream run no frame step until
    // startTransmission sets the flag again.
    transmitting_.store(false);
    {
        std::lock_guard lock(mutex_);
        format_ = CaptureFormat{size.width, size.height};
    }
    // On failure the camera is destroyed on return and camera_ is left as it was, while format_
    // keeps the size just stored.
    if (!camera->start(std::move(onFrame))) return false;
    std::lock_guard lock(mutex_);
    camera_ = std::move(camera);
    return true;
}

void CaptureFrontEnd::stopCamera() {
    // The camera is taken out under the lock, so camera_ is already empty before stop runs.
    std::unique_ptr<camera::Camera> camera;
    {
        std::lock_guard lock(mutex_);
        camera = std::move(camera_);
    }
    if (camera) camera->stop();  // outside the lock: the frame callback takes it
}

// Keeps the current show flag, so moving the main window does not undo a hide.
void CaptureFrontEnd::setMainWindow(const ViewPlacement& main) {
    std::lock_guard lock(mutex_);
    const int32_t shown = main_.show;
    main_ = main;
    main_.show = shown;
}

void CaptureFrontEnd::showViewWindow(const ViewPlacement& view) {
    std::lock_guard lock(mutex_);
    view_ = view;
}

void CaptureFrontEnd::hide(int32_t flag) {
    std::lock_guard lock(mutex_);
    // Flag 0 shows the main window and any other value hides it: hide(2) sets show to 0.
    main_.show = flag == 0 ? 1 : 0;
}

void CaptureFrontEnd::startTransmission(uint32_t localSourceId) {
    // The format passed is empty when no camera has stored one; the engine receives it as it is.
    engine_.startSending(localSourceId, captureFormat());
    transmitting_.store(true);
}

void CaptureFrontEnd::stopTransmission() {
    transmitting_.store(false);
    engine_.stopSending();
}

std::optional<CaptureFormat> CaptureFrontEnd::captureFormat() const {
    std::lock_guard lock(mutex_);
    return format_;
}

// Copies the format and both placements under the lock once per frame, so drawing runs without it;
// a frame of another size, such as 320x240 while 640x480 is stored, is dropped.
std::optional<CaptureFrontEnd::LocalPicture> CaptureFrontEnd::pictureFor(
    const camera::Frame& frame) const {
    std::lock_guard lock(mutex_);
    if (!format_ || frame.size.width != format_->width || frame.size.height != format_->height) {
        return std::nullopt;
    }
    return LocalPicture{*format_, main_, view_};
}

void CaptureFrontEnd::draw(const LocalPicture& local, const camera::Frame& frame) const {
    // The row stride assumes 3 bytes per pixel: a 640-pixel-wide frame has 1920-byte rows.
    const JovPicture picture{frame.bgr, frame.size.width, frame.size.height, frame.size.width * 3};
    const ViewPlacement& main = local.main;
    if (main.show == 1) {
        jovWindowDraw(main.window, &picture, main.x, main.y, main.width, main.height);
    }
    const ViewPlacement& view = local.view;
    // The second view needs a non-null window as well as show 1; the main window is drawn whenever
    // show is 1.
    if (view.show == 1 && view.window) {
        jovWindowDraw(view.window, &picture, view.x, view.y, view.width, view.height);
    }
}

void CaptureFrontEnd::offerToScreenImage(const LocalPicture& local,
                                         const camera::Frame& frame) const {
    screenImage_.offer(captureFormatHeader(local.format), frame.bgr);
}

void CaptureFrontEnd::sendIfDue(const camera::Frame& frame, uint32_t clockMs) {
    // The rate limit is asked to admit a frame only while transmitting, so frames arriving when
    // not transmitting never reach it.
    if (transmitting_.load() && engine_.rateControl().admit(clockMs)) {
        engine_.frameStep(std::span<const uint8_t>(frame.bgr, frame.bytes));
    }
}

}  // namespace jov::video
