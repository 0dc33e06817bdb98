// The speaker loop: a thin shell around the queues and the mixing.
#include "speech/playback.h"

#include <algorithm>

#include "platform/audio/sample_gain.h"
#include "platform/log/log.h"

namespace jov::speech {

SpeechPlayback::SpeechPlayback(OutputOpener opener)
    : opener_(std::move(opener)),
      saturation_(processorHasPackedAdd() ? Saturation::Packed : Saturation::Plain) {}

SpeechPlayback::~SpeechPlayback() {
    close();
}

bool SpeechPlayback::open(unsigned device) {
    std::lock_guard lock(deviceMutex_);
    if (!closed_) return false;
    muted_ = false;
    for (auto& q : queues_) q.open();
    closed_ = false;
    std::string error;
    try {
        device_ = opener_(
            device, [this](std::span<int16_t> buffer) { fillBuffer(buffer); }, error);
    } catch (...) {  // no thread or no memory: closed as before, for the next open
        closed_ = true;
        for (auto& q : queues_) q.close();
        throw;
    }
    if (!device_) {
        logging::writef(logging::Level::error, "wvspeech: cannot open the speaker: %s",
                        error.c_str());
        closed_ = true;
        for (auto& q : queues_) q.close();
        return false;
    }
    return true;
}

void SpeechPlayback::close() {
    std::lock_guard lock(deviceMutex_);
    closed_ = true;
    device_.reset();  // returns once the output thread is out of fillBuffer
    for (auto& q : queues_) q.close();
}

bool SpeechPlayback::append(int slot, AudioBlock block) {
    if (slot < 0 || slot >= kQueueCount) return false;
    return queues_[static_cast<size_t>(slot)].append(std::move(block));
}

void SpeechPlayback::fillBuffer(std::span<int16_t> buffer) {
    std::fill(buffer.begin(), buffer.end(), int16_t{0});
    if (closed_ || muted_) return;
    for (auto& q : queues_) {
        if (auto block = q.takeOldest()) mixInto(buffer, *block, saturation_);
    }
    audio::applyGain(buffer, volume_);
}

}  // namespace jov::speech
