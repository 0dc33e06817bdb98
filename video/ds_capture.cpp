// The second capture front end over the camera layer.
#include "ds_capture.h"

namespace jov::video {

bool DsCapture::init(const ViewPlacement& main, int32_t sizeCode, int32_t deviceIndex) {
    // One capture at a time: a second init replaces the first.
    stopCamera();
    place(main, sizeCode);
    showViewWindow({});
    deviceIndex_ = deviceIndex;
    std::unique_ptr<camera::Camera> camera = deviceIndex >= 0 ? connect_(deviceIndex) : nullptr;
    if (!camera) return false;
    return startCamera(std::move(camera), [this](const camera::Frame& frame) { onFrame(frame); });
}

void DsCapture::unload() {
    stopCamera();
    stopTransmission();
}

void DsCapture::onFrame(const camera::Frame& frame) {
    const auto local = pictureFor(frame);
    if (!local) return;
    draw(*local, frame);
    offerToScreenImage(*local, frame);
    sendIfDue(frame, clock_());
}

}  // namespace jov::video
