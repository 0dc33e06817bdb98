// Rate limit and key-frame counter.
#include "frame_rate_control.h"

namespace jov::video {

bool rateAllows(uint32_t captureMs, uint32_t lastSentMs, uint32_t rate) {
    // At rate 24 the gap must exceed 1000 / 24 = 41 ms, so a frame 42 ms after the last one
    // passes.
    return rate != 0 && captureMs - lastSentMs > 1000 / rate;
}

bool FrameRateControl::admit(uint32_t captureMs) {
    if (!rateAllows(captureMs, lastSentMs_.load(), rate_.load())) return false;
    lastSentMs_.store(captureMs);
    return true;
}

bool KeyFrameCounter::startFrame(uint32_t rate) {
    const bool forced = forced_.exchange(false);
    const uint32_t count = count_.load();
    // At rate 24 the limit is 120: after a key frame, counts 1 to 119 give delta frames, and count
    // 120 gives a key frame. A rate of 0 makes every frame a key frame.
    working_ = (forced || count >= 5 * rate) ? 0 : count;
    return working_ == 0;
}

void KeyFrameCounter::finishFrame(bool keyFromCodec) {
    // A key frame stores 1.
    count_.store((keyFromCodec ? 0 : working_) + 1);
}

}  // namespace jov::video
