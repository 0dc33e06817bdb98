// VfwCapture: the capture front end the client uses. It connects the first camera among
// drivers 0 to 8, and for every captured frame runs the rate limit by the capture time and
// the engine's frame step, then draws the local preview and the second view, then offers the
// frame to the screen-image hook.
#pragma once

#include <cstdint>

#include "capture_front_end.h"

namespace jov::video {

class VfwCapture : public CaptureFrontEnd {
  public:
    explicit VfwCapture(VideoEngine& engine, Connector connect = &camera::connectCamera)
        : CaptureFrontEnd(engine, connect) {}
    ~VfwCapture() { unload(); }

    // VFWInitVideo: true when a camera among drivers 0 to 8 is connected and streaming.
    bool init(const ViewPlacement& main, int32_t sizeCode, int32_t reserved);
    // VFWUnloadVideo: stops capture and disconnects; the compressor stays as it is.
    void unload() { stopCamera(); }

    // The frame callback (the camera's thread); public so tests can feed frames directly.
    void onFrame(const camera::Frame& frame);

  private:
    int32_t reserved_ = 0;  // kept, without effect
};

}  // namespace jov::video
