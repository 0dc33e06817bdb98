// The capture loop: a thin shell around the detector.
#include "audio/audio_capture.h"

namespace jov::wvaudio {

AudioCapture::AudioCapture(speech::InputOpener opener, std::function<uint32_t()> clockMs,
                           CaptureFlags flags, Hand hand)
    : opener_(std::move(opener)),
      clockMs_(std::move(clockMs)),
      flags_(flags),
      hand_(std::move(hand)) {}

AudioCapture::~AudioCapture() {
    close();
}

bool AudioCapture::open(unsigned device, std::string& error) {
    std::lock_guard lock(deviceMutex_);
    // An input that is already open is kept as it is: the call returns true, the detector is not
    // reset, and `device` is ignored.
    if (device_) return true;
    detector_.reset();
    // This is cleared before the opener runs, so blocks that arrive as soon as the input starts
    // are handled. It is set back when opening throws or yields no device.
    stopped_ = false;
    try {
        device_ = opener_(
            device, [this](std::span<const int16_t> s) { onBufferFilled(s); }, error);
    } catch (...) {
        stopped_ = true;
        throw;
    }
    if (!device_) stopped_ = true;
    return device_ != nullptr;
}

void AudioCapture::close() {
    std::lock_guard lock(deviceMutex_);
    // This is set before the device is dropped, so a buffer that is still being delivered returns
    // at once.
    stopped_ = true;
    device_.reset();
}

void AudioCapture::onBufferFilled(std::span<const int16_t> samples) {
    if (stopped_ || flags_.muted) return;
    if (flags_.silence && !detector_.hasVoice(samples)) return;
    // The samples are copied out of the span, and the block is stamped with `clockMs_` at the
    // moment it is handed on.
    hand_({std::vector<int16_t>(samples.begin(), samples.end()), clockMs_()});
}

}  // namespace jov::wvaudio
