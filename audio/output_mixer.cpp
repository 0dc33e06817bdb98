// Summing the session rings into the output stream.
#include "audio/output_mixer.h"

#include <algorithm>

namespace jov::wvaudio {

// The saturation method is chosen once, from a processor check, and then used for every output
// buffer.
OutputMixer::OutputMixer(speech::OutputOpener opener)
    : opener_(std::move(opener)),
      saturation_(speech::processorHasPackedAdd() ? speech::Saturation::Packed
                                                  : speech::Saturation::Plain) {}

OutputMixer::~OutputMixer() {
    close();
}

bool OutputMixer::open(unsigned device, std::string& error) {
    std::lock_guard lock(deviceMutex_);
    // When the device is already open, open returns true without reopening it, so a later call's
    // device number is ignored.
    if (device_) return true;
    device_ = opener_(
        device, [this](std::span<int16_t> buffer) { fillBuffer(buffer); }, error);
    return device_ != nullptr;
}

void OutputMixer::close() {
    std::lock_guard lock(deviceMutex_);
    device_.reset();
}

bool OutputMixer::isOpen() const {
    std::lock_guard lock(deviceMutex_);
    return device_ != nullptr;
}

void OutputMixer::add(PlaybackRing* ring) {
    std::lock_guard lock(ringsMutex_);
    rings_.push_back(ring);
}

void OutputMixer::remove(PlaybackRing* ring) {
    std::lock_guard lock(ringsMutex_);
    // Erases every copy of the pointer. A ring that was never added is a no-op.
    rings_.erase(std::remove(rings_.begin(), rings_.end(), ring), rings_.end());
}

void OutputMixer::fillBuffer(std::span<int16_t> buffer) {
    // Zeroing first means the rings are summed onto silence, so with no playing ring the speaker
    // plays silence.
    std::fill(buffer.begin(), buffer.end(), int16_t{0});
    // ringsMutex_ is held for the whole pass, so remove() waits for the buffer being filled. That
    // is how a removed ring is never touched afterwards.
    std::lock_guard lock(ringsMutex_);
    for (PlaybackRing* ring : rings_) {
        ring->playNext(buffer, [this](std::span<int16_t> out, std::span<const int16_t> segment) {
            speech::mixInto(out, segment, saturation_);
        });
    }
}

}  // namespace jov::wvaudio
