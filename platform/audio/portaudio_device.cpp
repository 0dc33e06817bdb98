// The PortAudio devices: real microphones and speakers (ALSA, and through it PulseAudio or
// PipeWire). Each stream is driven by a thread of ours with PortAudio's blocking calls, so a
// slow engine callback never runs inside PortAudio's own audio thread.
#include <portaudio.h>

#include <array>
#include <atomic>
#include <thread>

#include "platform/audio/audio_backends.h"
#include "platform/audio/quiet_sound_libraries.h"

namespace jov::audio {
namespace {

// In seconds, as PortAudio takes it: 3 × 0.040 = 0.12.
constexpr double kSuggestedLatency = kBuffersInFlight * 0.040;  // three 40 ms buffers

// Keeps PortAudio initialised for as long as a stream of ours exists.
class PortAudioSession {
  public:
    // The comma operator calls quietSoundLibraries first and discards its result. ok_ records
    // whether Pa_Initialize succeeded, and only then does the destructor call Pa_Terminate.
    PortAudioSession() : ok_((quietSoundLibraries(), Pa_Initialize() == paNoError)) {}
    ~PortAudioSession() {
        if (ok_) Pa_Terminate();
    }
    PortAudioSession(const PortAudioSession&) = delete;
    PortAudioSession& operator=(const PortAudioSession&) = delete;
    bool ok() const { return ok_; }

  private:
    const bool ok_;
};

// Device 0 is the default; n >= 1 is the n-th device with channels in the direction asked.
PaDeviceIndex findDevice(unsigned number, bool input, std::string& error) {
    const PaDeviceIndex fallback = input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
    const char* direction = input ? "input" : "output";
    // When no default exists, paNoDevice comes back with error set, so callers only test the
    // index.
    if (number == 0) {
        if (fallback == paNoDevice) error = std::string("PortAudio has no default ") + direction;
        return fallback;
    }
    // Devices without channels in this direction are not counted. With an output-only device at
    // index 0 and input devices at 1 and 2, input number 2 is index 2.
    unsigned seen = 0;
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (!info) continue;
        const int channels = input ? info->maxInputChannels : info->maxOutputChannels;
        if (channels > 0 && ++seen == number) return i;
    }
    error = "PortAudio has no " + std::string(direction) + " device " + std::to_string(number);
    return paNoDevice;
}

PaStream* openStream(unsigned number, bool input, std::string& error) {
    const PaDeviceIndex device = findDevice(number, input, error);
    if (device == paNoDevice) return nullptr;
    // Mono, 16-bit, 8000 Hz, 320-frame buffers and no callback, so the stream runs in PortAudio's
    // blocking read/write mode. Parameters for the unused direction are passed as null.
    PaStreamParameters parameters{};
    parameters.device = device;
    parameters.channelCount = 1;
    parameters.sampleFormat = paInt16;
    parameters.suggestedLatency = kSuggestedLatency;
    PaStream* stream = nullptr;
    PaError result =
        Pa_OpenStream(&stream, input ? &parameters : nullptr, input ? nullptr : &parameters,
                      kSampleRate, kBufferSamples, paClipOff, nullptr, nullptr);
    // A stream that opened but failed to start is closed before nullptr is returned.
    if (result == paNoError) result = Pa_StartStream(stream);
    if (result != paNoError) {
        error = std::string("PortAudio: ") + Pa_GetErrorText(result);
        if (stream) Pa_CloseStream(stream);
        return nullptr;
    }
    return stream;
}

class PortAudioInput : public AudioInput {
  public:
    PortAudioInput(std::unique_ptr<PortAudioSession> session, PaStream* stream,
                   InputCallback callback)
        : session_(std::move(session)),
          stream_(stream),
          callback_(std::move(callback)),
          thread_([this] { run(); }) {}

    // stopping_ and join come first, so no read or callback runs while the stream is stopped and
    // closed. session_, the first member, is destroyed after the body, so Pa_Terminate follows the
    // close.
    ~PortAudioInput() override {
        stopping_ = true;
        thread_.join();
        Pa_StopStream(stream_);
        Pa_CloseStream(stream_);
    }

  private:
    void run() {
        while (!stopping_) {
            // Waiting for a whole buffer before reading keeps a stalled device from blocking
            // the close.
            const long ready = Pa_GetStreamReadAvailable(stream_);
            // A negative count is a PortAudio error; the thread ends, and the destructor still
            // joins it.
            if (ready < 0) return;
            if (ready < static_cast<long>(kBufferSamples)) {
                // Polling every 5 ms bounds how long the destructor waits for stopping_ to be
                // seen, apart from a callback that is running.
                Pa_Sleep(5);
                continue;
            }
            const PaError result = Pa_ReadStream(stream_, samples_.data(), kBufferSamples);
            // An overflow lost samples before this buffer; the buffer itself is good.
            if (result != paNoError && result != paInputOverflowed) return;
            callback_(samples_);
        }
    }

    std::unique_ptr<PortAudioSession> session_;
    PaStream* const stream_;
    InputCallback callback_;
    std::array<int16_t, kBufferSamples> samples_{};
    std::atomic<bool> stopping_{false};
    // Declared last, so the thread starts only once the stream, callback and buffer are set.
    std::thread thread_;
};

class PortAudioOutput : public AudioOutput {
  public:
    PortAudioOutput(std::unique_ptr<PortAudioSession> session, PaStream* stream,
                    OutputCallback callback)
        : session_(std::move(session)),
          stream_(stream),
          callback_(std::move(callback)),
          thread_([this] { run(); }) {}

    ~PortAudioOutput() override {
        stopping_ = true;
        thread_.join();
        // Abort drops the queued buffers instead of playing them out.
        Pa_AbortStream(stream_);
        Pa_CloseStream(stream_);
    }

  private:
    void run() {
        // Three buffers of silence first; after that a buffer is refilled only once the stream
        // has room for it, that is when one has finished playing.
        for (int i = 0; i < kBuffersInFlight && !stopping_; ++i) {
            // buffer_ starts zeroed, so this queues 3 × 320 samples, 120 ms of silence. The
            // results are not checked.
            Pa_WriteStream(stream_, buffer_.data(), kBufferSamples);
        }
        while (!stopping_) {
            const long room = Pa_GetStreamWriteAvailable(stream_);
            if (room < 0) return;
            if (room < static_cast<long>(kBufferSamples)) {
                Pa_Sleep(5);
                continue;
            }
            // The callback gets a zero-filled buffer, as OutputCallback promises.
            buffer_.fill(0);
            callback_(buffer_);
            const PaError result = Pa_WriteStream(stream_, buffer_.data(), kBufferSamples);
            // An underflow means a gap was already played; writing goes on.
            if (result != paNoError && result != paOutputUnderflowed) return;
        }
    }

    std::unique_ptr<PortAudioSession> session_;
    PaStream* const stream_;
    OutputCallback callback_;
    std::array<int16_t, kBufferSamples> buffer_{};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

std::unique_ptr<PortAudioSession> startSession(std::string& error) {
    // Each device holds a session of its own. A session that failed to initialise is destroyed
    // here without Pa_Terminate.
    auto session = std::make_unique<PortAudioSession>();
    if (!session->ok()) {
        error = "PortAudio cannot be initialised";
        return nullptr;
    }
    return session;
}

}  // namespace

std::unique_ptr<AudioInput> openPortAudioInput(unsigned device, InputCallback callback,
                                               std::string& error) {
    auto session = startSession(error);
    if (!session) return nullptr;
    PaStream* stream = openStream(device, true, error);
    // If the stream cannot be opened, session leaves scope here and ends its PortAudio
    // initialisation.
    if (!stream) return nullptr;
    return std::make_unique<PortAudioInput>(std::move(session), stream, std::move(callback));
}

std::unique_ptr<AudioOutput> openPortAudioOutput(unsigned device, OutputCallback callback,
                                                 std::string& error) {
    auto session = startSession(error);
    if (!session) return nullptr;
    PaStream* stream = openStream(device, false, error);
    if (!stream) return nullptr;
    return std::make_unique<PortAudioOutput>(std::move(session), stream, std::move(callback));
}

std::vector<SoundCard> listSoundCards(bool input) {
    // A session only for the length of this listing.
    const PortAudioSession session;
    if (!session.ok()) return {};
    std::vector<SoundCard> cards;
    unsigned seen = 0;  // the numbering of findDevice: the n-th card with channels this way
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (!info) continue;
        const int channels = input ? info->maxInputChannels : info->maxOutputChannels;
        if (channels <= 0) continue;
        // seen counts before the format check. A card that cannot run mono 16-bit at 8000 Hz keeps
        // its number, so the list may skip one: cards 1 and 3 are listed when card 2 fails.
        ++seen;
        PaStreamParameters mono{};
        mono.device = i;
        mono.channelCount = 1;
        mono.sampleFormat = paInt16;
        mono.suggestedLatency = kSuggestedLatency;
        if (Pa_IsFormatSupported(input ? &mono : nullptr, input ? nullptr : &mono, kSampleRate) !=
            paFormatIsSupported) {
            continue;
        }
        const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
        std::string name = info->name ? info->name : "?";
        // Without a host API name the device's name stands alone, and a missing device name
        // becomes "?".
        if (api && api->name) name = std::string(api->name) + ": " + name;
        cards.push_back({std::move(name), seen});
    }
    return cards;
}

}  // namespace jov::audio
