// The capture front end over the camera layer.
#include "vfw_capture.h"

namespace jov::video {
namespace {

constexpr int kDriverTries = 9;               // drivers 0 to 8
constexpr uint32_t kFrameIntervalUs = 33333;  // 30 frames a second

}  // namespace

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

bool VfwCapture::init(const ViewPlacement& main, int32_t sizeCode, int32_t reserved) {
    // A second init replaces the first capture rather than leaving it running beside.
    unload();
    std::unique_ptr<camera::Camera> camera;
    for (int driver = 0; driver < kDriverTries && !camera; ++driver) camera = connect_(driver);
    {
        std::lock_guard lock(mutex_);
        main_ = main;
        main_.show = 1;
        sizeCode_ = sizeCode;
        reserved_ = reserved;
    }
    if (!camera) return false;
    // A refused size leaves the device's own, which the stored format then carries.
    if (const auto size = sizeForCode(sizeCode)) camera->requestSize(*size);
    camera->requestFrameInterval(kFrameIntervalUs);
    const camera::Size size = camera->size();
    transmitting_.store(false);
    {
        std::lock_guard lock(mutex_);
        format_ = CaptureFormat{size.width, size.height};
    }
    if (!camera->start([this](const camera::Frame& frame) { onFrame(frame); })) return false;
    std::lock_guard lock(mutex_);
    camera_ = std::move(camera);
    return true;
}

void VfwCapture::setMainWindow(const ViewPlacement& main) {
    std::lock_guard lock(mutex_);
    const int32_t shown = main_.show;
    main_ = main;
    main_.show = shown;
}

void VfwCapture::showViewWindow(const ViewPlacement& view) {
    std::lock_guard lock(mutex_);
    view_ = view;
}

void VfwCapture::hide(int32_t flag) {
    std::lock_guard lock(mutex_);
    main_.show = flag == 0 ? 1 : 0;
}

void VfwCapture::startTransmission(uint32_t localSourceId) {
    engine_.startSending(localSourceId, captureFormat());
    transmitting_.store(true);
}

void VfwCapture::stopTransmission() {
    // Cleared first, so the capture thread starts no new frame step on a closing compressor.
    transmitting_.store(false);
    engine_.stopSending();
}

void VfwCapture::unload() {
    std::unique_ptr<camera::Camera> camera;
    {
        std::lock_guard lock(mutex_);
        camera = std::move(camera_);
    }
    if (camera) camera->stop();  // outside the lock: the frame callback takes it
}

std::optional<CaptureFormat> VfwCapture::captureFormat() const {
    std::lock_guard lock(mutex_);
    return format_;
}

void VfwCapture::onFrame(const camera::Frame& frame) {
    ViewPlacement main, view;
    std::optional<CaptureFormat> format;
    {
        std::lock_guard lock(mutex_);
        format = format_;
        main = main_;
        view = view_;
    }
    if (!format || frame.size.width != format->width || frame.size.height != format->height) {
        return;
    }
    const std::span<const uint8_t> pixels(frame.bgr, frame.bytes);
    if (transmitting_.load() && engine_.rateControl().admit(frame.captureMs)) {
        engine_.frameStep(pixels);
    }
    const JovPicture picture{frame.bgr, frame.size.width, frame.size.height, frame.size.width * 3};
    if (main.show == 1) {
        jovWindowDraw(main.window, &picture, main.x, main.y, main.width, main.height);
    }
    if (view.show == 1) {
        jovWindowDraw(view.window, &picture, view.x, view.y, view.width, view.height);
    }
}

}  // namespace jov::video
