// The null devices: a microphone that records silence and a speaker that plays nothing, both
// at real time so that the engine above runs as it would with a sound card.
#include <vector>

#include "platform/audio/audio_backends.h"
#include "platform/audio/device_thread.h"

namespace jov::audio {
namespace {

class NullInput : public AudioInput {
  public:
    explicit NullInput(InputCallback callback)
        : callback_(std::move(callback)), thread_(kBufferPeriod, [this] {
              callback_(silence_);
              return true;
          }) {}

  private:
    InputCallback callback_;
    const std::vector<int16_t> silence_ = std::vector<int16_t>(kBufferSamples, 0);
    DeviceThread thread_;
};

class NullOutput : public AudioOutput {
  public:
    explicit NullOutput(OutputCallback callback)
        : callback_(std::move(callback)), thread_(kBufferPeriod, [this] {
              std::fill(buffer_.begin(), buffer_.end(), int16_t{0});
              callback_(buffer_);
              return true;
          }) {}

  private:
    OutputCallback callback_;
    std::vector<int16_t> buffer_ = std::vector<int16_t>(kBufferSamples, 0);
    DeviceThread thread_;
};

}  // namespace

std::unique_ptr<AudioInput> openNullInput(InputCallback callback) {
    return std::make_unique<NullInput>(std::move(callback));
}

std::unique_ptr<AudioOutput> openNullOutput(OutputCallback callback) {
    return std::make_unique<NullOutput>(std::move(callback));
}

}  // namespace jov::audio
