// H.264 compressor on libx264 (through libavcodec) tuned for live video: no B-frames, no
// look-ahead, zero-latency tuning, a fast preset, and rate control that keeps every frame,
// key frames included, inside a frame budget (by default the video engine's frame record).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "picture_converter.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace jov::wvmp4 {

// What the rate control aims at. The defaults suit camera video in the engine's 25000-byte
// frame records; a screen of text wants a far larger budget, a lower rate and finer quality.
struct EncoderTuning {
    // Bits one frame may take in the rate model's buffer: a little under the record limit so
    // that the model's small misses stay inside it.
    int32_t frameBudgetBytes = 21000;
    int32_t framesPerSecond = 15;  // the rate the model assumes
    int32_t quality = 21;          // x264 constant-rate factor: visually clean
};

class H264Encoder {
  public:
    // Null when the size or tuning is unusable or libx264 is missing.
    static std::unique_ptr<H264Encoder> open(int32_t width, int32_t height,
                                             EncoderTuning tuning = {});
    ~H264Encoder();

    // The next frame is a key frame that starts a new sequence.
    void beginSequence();
    void endSequence() { inSequence_ = false; }
    bool inSequence() const { return inSequence_; }

    struct Output {
        int32_t length = 0;
        bool key = false;
    };
    // Compresses one BGR picture of the opened size into `out`; false on failure or when the
    // frame cannot be brought under `capacity` bytes.
    bool compress(const uint8_t* bgr, int32_t stride, uint8_t* out, int32_t capacity,
                  Output& result);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

  private:
    H264Encoder(int32_t width, int32_t height, EncoderTuning tuning)
        : width_(width), height_(height), tuning_(tuning) {}
    int currentQuality() const;
    bool openCodec();
    void closeCodec();
    // One pass through the codec; false when it gave no packet.
    bool encodeOnce(bool forceKey);

    int32_t width_, height_;
    EncoderTuning tuning_;
    // Added to the constant-quality factor after a frame overflowed the limit; eased again at
    // each new sequence so that quality comes back when the picture gets simpler.
    int qualityPenalty_ = 0;
    bool inSequence_ = false;
    bool keyRequested_ = false;
    int64_t nextPts_ = 0;
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    PictureConverter converter_;
};

}  // namespace jov::wvmp4
