// Choosing a backend by name, from a setting or from the environment.
#include "platform/audio/audio_device.h"

#include <cstdlib>

#include "platform/audio/audio_backends.h"

namespace jov::audio {

// Exact names are checked first, then the two prefixes; everything after a prefix, spaces
// included, is the path. For example, "wav:in.wav" gives WavFile with path "in.wav", "wav:" fails
// as naming no file, and "wav-fast:x" fails for an output.
std::optional<DeviceSelection> parseDeviceSelection(std::string_view text, bool forInput,
                                                    std::string& error) {
    DeviceSelection selection;
    auto pathAfter = [&](std::string_view prefix) -> std::optional<std::string> {
        if (!text.starts_with(prefix)) return std::nullopt;
        return std::string(text.substr(prefix.size()));
    };
    // An empty text keeps every default: PortAudio, no path, and asFastAsConsumed false.
    if (text.empty() || text == "portaudio") return selection;
    if (text == "null") {
        selection.backend = Backend::Null;
        return selection;
    }
    std::optional<std::string> path;
    if ((path = pathAfter("wav:"))) {
        selection.backend = Backend::WavFile;
    } else if ((path = pathAfter("wav-fast:"))) {
        if (!forInput) {
            error = "wav-fast is for an input; an output plays at real time (use wav:PATH)";
            return std::nullopt;
        }
        selection.backend = Backend::WavFile;
        selection.asFastAsConsumed = true;
    } else {
        error = "unknown audio device \"" + std::string(text) +
                "\" (expected portaudio, null, wav:PATH" + (forInput ? " or wav-fast:PATH)" : ")");
        return std::nullopt;
    }
    // Both branches that reach here have set path, so it holds a value.
    if (path->empty()) {
        error = "audio device \"" + std::string(text) + "\" names no file";
        return std::nullopt;
    }
    selection.path = *path;
    return selection;
}

namespace {

// An unset variable reads as empty, which selects PortAudio. A bad value gives an error prefixed
// with the variable's name, such as "JOV_AUDIO_OUTPUT: unknown audio device …".
std::optional<DeviceSelection> fromEnvironment(const char* variable, bool forInput,
                                               std::string& error) {
    const char* value = std::getenv(variable);
    auto selection = parseDeviceSelection(value ? value : "", forInput, error);
    if (!selection) error = std::string(variable) + ": " + error;
    return selection;
}

}  // namespace

std::unique_ptr<AudioInput> openInput(unsigned device, InputCallback callback, std::string& error) {
    auto selection = fromEnvironment(kInputVariable, true, error);
    if (!selection) return nullptr;
    return openInput(*selection, device, std::move(callback), error);
}

std::unique_ptr<AudioOutput> openOutput(unsigned device, OutputCallback callback,
                                        std::string& error) {
    auto selection = fromEnvironment(kOutputVariable, false, error);
    if (!selection) return nullptr;
    return openOutput(*selection, device, std::move(callback), error);
}

std::unique_ptr<AudioInput> openInput(const DeviceSelection& selection, unsigned device,
                                      InputCallback callback, std::string& error) {
    // Null and WavFile return from their case. PortAudio, and any value not listed, falls through
    // to the call after the switch.
    switch (selection.backend) {
        case Backend::Null:
            return openNullInput(std::move(callback));
        case Backend::WavFile:
            return openWavFileInput(selection.path, selection.asFastAsConsumed, std::move(callback),
                                    error);
        case Backend::PortAudio:
            break;
    }
    return openPortAudioInput(device, std::move(callback), error);
}

std::unique_ptr<AudioOutput> openOutput(const DeviceSelection& selection, unsigned device,
                                        OutputCallback callback, std::string& error) {
    switch (selection.backend) {
        case Backend::Null:
            return openNullOutput(std::move(callback));
        case Backend::WavFile:
            // asFastAsConsumed is not passed to the output.
            return openWavFileOutput(selection.path, std::move(callback), error);
        case Backend::PortAudio:
            break;
    }
    return openPortAudioOutput(device, std::move(callback), error);
}

}  // namespace jov::audio
