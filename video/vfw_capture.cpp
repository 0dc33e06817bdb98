// The first capture front end over the camera layer.
#include "vfw_capture.h"

namespace jov::video {
namespace {

constexpr int kDriverTries = 9;  // drivers 0 to 8

}  // namespace

bool VfwCapture::init(const ViewPlacement& main, int32_t sizeCode, int32_t reserved) {
    // A second init replaces the first capture rather than leaving it running beside.
    unload();
    std::unique_ptr<camera::Camera> camera;
    for (int driver = 0; driver < kDriverTries && !camera; ++driver) camera = connect_(driver);
    place(main, sizeCode);
    reserved_ = reserved;
    if (!camera) return false;
    return startCamera(std::move(camera), [this](const camera::Frame& frame) { onFrame(frame); });
}

void VfwCapture::onFrame(const camera::Frame& frame) {
    const auto local = pictureFor(frame);
    if (!local) return;
    sendIfDue(frame, frame.captureMs);
    draw(*local, frame);
    offerToScreenImage(*local, frame);
}

}  // namespace jov::video
