// DsCapture: the second capture front end. It connects the camera chosen by index (no other is
// tried), and for every captured frame draws the local preview and the second view, offers the
// frame to the screen-image hook, and only then runs the rate limit, by the process clock, and
// the engine's frame step. It shares the engine's compressor and endpoint table with the first
// front end.
#pragma once

#include <cstdint>

#include "capture_front_end.h"
#include "video_endpoint.h"

namespace jov::video {

class DsCapture : public CaptureFrontEnd {
  public:
    // `clock` gives the process clock in milliseconds.
    using Clock = uint32_t (*)();
    explicit DsCapture(VideoEngine& engine, Connector connect = &camera::connectCamera,
                       Clock clock = &processClockMs)
        : CaptureFrontEnd(engine, connect), clock_(clock) {}
    ~DsCapture() { stopCamera(); }

    // DSInitVideo: forgets the view window; true when camera `deviceIndex` is connected and
    // streaming.
    bool init(const ViewPlacement& main, int32_t sizeCode, int32_t deviceIndex);
    // DSUnloadVideo: stops capture, then stops sending and closes the compressor.
    void unload();

    // The frame callback (the camera's thread); public so tests can feed frames directly.
    void onFrame(const camera::Frame& frame);

  private:
    const Clock clock_;
    int32_t deviceIndex_ = -1;
};

}  // namespace jov::video
