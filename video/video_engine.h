// VideoEngine: the process-wide sending state (local source id, compressor, header counters,
// key-frame counter), the frame rate and the endpoint table. Both capture front ends feed its
// frame step.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include "endpoint_table.h"
#include "frame_rate_control.h"
#include "outside_hooks.h"
#include "video_compressor.h"

namespace jov::video {

class VideoEngine {
  public:
    // The recorder is bound now for the local frames, and again by every endpoint added; the
    // screen-image library is bound by each capture front end.
    explicit VideoEngine(HookLibraryFiles hookFiles = {})
        : hookFiles_(std::move(hookFiles)), recorder_(hookFiles_.recorder) {}
    VideoEngine(const VideoEngine&) = delete;
    VideoEngine& operator=(const VideoEngine&) = delete;

    FrameRateControl& rateControl() { return rate_; }
    EndpointTable& endpoints() { return table_; }
    const KeyFrameCounter& keyFrames() const { return keyFrames_; }
    uint32_t localSourceId() const { return localSourceId_.load(); }
    const HookLibraryFiles& hookFiles() const { return hookFiles_; }

    // AddEndpoint: the endpoint takes the engine's local source id as it is now.
    bool addEndpoint(EndpointSettings settings);
    // Continue: unpauses the first endpoint with the key and makes the next frame a key frame.
    void resume(uint32_t key);

    // Start of sending: source id, a random frame number (0..32767) and timestamp 0, a key
    // frame next, and the compressor opened for the capture format (if there is one; a
    // compressor that cannot open makes every frame step send nothing).
    void startSending(uint32_t localSourceId, const std::optional<CaptureFormat>& format);
    // Closes the compressor; waits for a frame step in progress.
    void stopSending();

    // The frame step: compress one captured frame, hand it to the recorder and send its
    // record. True when a record went to the transport.
    bool frameStep(std::span<const uint8_t> pixels);

    // Sends one record in fragments to every endpoint, with the pacing sleeps. Records of more
    // than 25 fragments are not sent.
    void sendRecord(std::span<const uint8_t> record);

    // Frame number and timestamp of the last frame sent (a test's view of the counters).
    uint16_t lastFrameNumber() const { return frameNumber_; }

  private:
    const HookLibraryFiles hookFiles_;
    const RecorderHooks recorder_;
    FrameRateControl rate_;
    EndpointTable table_{rate_};
    KeyFrameCounter keyFrames_;
    std::atomic<uint32_t> localSourceId_{0};

    // Held by the frame step and by start and stop of sending, so the compressor is never
    // closed or reopened in the middle of a compression.
    std::mutex sending_;
    VideoCompressor compressor_;
    uint16_t frameNumber_ = 0;
    uint32_t timestamp_ = 0;
};

}  // namespace jov::video
