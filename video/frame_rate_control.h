// The sending rate and the key-frame rhythm: which captured frames are sent, and which of the
// sent ones start a new sequence with a key frame.
#pragma once

#include <atomic>
#include <cstdint>

namespace jov::video {

constexpr uint32_t kDefaultFrameRate = 24;

// A frame captured at `captureMs` is sent when the rate is not 0 and strictly more than
// 1000 / rate milliseconds (integer division, unsigned wrap-around) passed since the last one.
bool rateAllows(uint32_t captureMs, uint32_t lastSentMs, uint32_t rate);

// One per process: the rate from SetBaseFrames and the time of the last frame sent.
class FrameRateControl {
  public:
    uint32_t rate() const { return rate_.load(); }
    void setRate(uint32_t rate) { rate_.store(rate); }
    // True (and remembers the time) when a frame captured now is to be sent.
    bool admit(uint32_t captureMs);

  private:
    std::atomic<uint32_t> rate_{kDefaultFrameRate};
    std::atomic<uint32_t> lastSentMs_{0};
};

// Frames sent since the last key frame. A key frame starts a sequence when the count reaches
// 5 x rate, after forceKeyFrame (Continue, start of sending) and whenever the codec makes one.
class KeyFrameCounter {
  public:
    // Start of a frame step (capture thread): true when this frame must start a new sequence.
    bool startFrame(uint32_t rate);
    // End of the frame step: `keyFromCodec` when the codec made a key frame by itself.
    // Counts the frame whether or not it could be sent.
    void finishFrame(bool keyFromCodec);
    // From any thread: the next frame sent to anyone is a key frame.
    void forceKeyFrame(uint32_t rate) {
        count_.store(5 * rate);
        forced_.store(true);
    }
    uint32_t count() const { return count_.load(); }

  private:
    std::atomic<uint32_t> count_{0};
    // Set by forceKeyFrame so that a request made during a frame step is not lost when the
    // step stores its own count at the end.
    std::atomic<bool> forced_{false};
    uint32_t working_ = 0;  // the count this frame step works with
};

}  // namespace jov::video
