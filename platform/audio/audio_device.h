// The audio device layer: one microphone and one speaker interface with three backends
// (PortAudio, WAV file, null), chosen by name. Engines call this and never a sound library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jov::audio {

// Every device of this layer runs linear PCM, mono, 8000 samples/s, 16 bits, in buffers of
// 40 ms with three buffers in flight.
constexpr uint32_t kSampleRate = 8000;
constexpr size_t kBufferSamples = 320;
constexpr int kBuffersInFlight = 3;

// Called on the device's own thread with each filled buffer of kBufferSamples samples; the
// buffer goes back to the device when the call returns.
using InputCallback = std::function<void(std::span<const int16_t> samples)>;
// Called on the device's own thread with a finished output buffer to refill (it arrives
// zero-filled); it is queued behind the other buffers in flight when the call returns.
using OutputCallback = std::function<void(std::span<int16_t> buffer)>;

// An open device runs from its open call until it is destroyed; destruction stops it and
// returns only when no callback is running any more.
class AudioInput {
  public:
    virtual ~AudioInput() = default;
};

class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
};

enum class Backend { PortAudio, WavFile, Null };

struct DeviceSelection {
    Backend backend = Backend::PortAudio;
    std::string path;               // the WAV file
    bool asFastAsConsumed = false;  // WAV input only: no pacing to real time
};

// The setting's syntax: "portaudio" (or empty), "null", "wav:PATH", and for an input also
// "wav-fast:PATH". Returns nothing and fills `error` for anything else.
std::optional<DeviceSelection> parseDeviceSelection(std::string_view text, bool forInput,
                                                    std::string& error);

// Names of the environment variables that choose the backends of a process.
constexpr const char* kInputVariable = "JOV_AUDIO_INPUT";
constexpr const char* kOutputVariable = "JOV_AUDIO_OUTPUT";

// Open a device as the environment selects it. `device` 0 is the system default; for PortAudio
// n >= 1 is the n-th device of PortAudio's list that has channels in that direction. The file
// and null backends ignore the number. On failure: nullptr and a one-line reason in `error`.
std::unique_ptr<AudioInput> openInput(unsigned device, InputCallback callback, std::string& error);
std::unique_ptr<AudioOutput> openOutput(unsigned device, OutputCallback callback,
                                        std::string& error);

// A sound card as this layer numbers it: n >= 1, the n-th card with channels in that direction.
struct SoundCard {
    std::string name;  // the host's name for it and the card's, "ALSA: HDA Intel PCH: ..."
    unsigned number = 0;
};
// The sound cards that can run this layer's format in the direction asked (PortAudio's list).
std::vector<SoundCard> listSoundCards(bool input);

// The same with an explicit selection.
std::unique_ptr<AudioInput> openInput(const DeviceSelection& selection, unsigned device,
                                      InputCallback callback, std::string& error);
std::unique_ptr<AudioOutput> openOutput(const DeviceSelection& selection, unsigned device,
                                        OutputCallback callback, std::string& error);

}  // namespace jov::audio
