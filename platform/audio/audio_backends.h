// Constructors of the individual backends; only audio_device.cpp calls them.
#pragma once

#include "platform/audio/audio_device.h"

namespace jov::audio {

// On failure these return nullptr with the reason in error. device is the number exactly as
// openInput or openOutput received it.
std::unique_ptr<AudioInput> openPortAudioInput(unsigned device, InputCallback callback,
                                               std::string& error);
std::unique_ptr<AudioOutput> openPortAudioOutput(unsigned device, OutputCallback callback,
                                                 std::string& error);

// asFastAsConsumed is set only by the wav-fast: prefix, which parseDeviceSelection accepts for
// inputs alone. The output therefore has no such flag.
std::unique_ptr<AudioInput> openWavFileInput(const std::string& path, bool asFastAsConsumed,
                                             InputCallback callback, std::string& error);
std::unique_ptr<AudioOutput> openWavFileOutput(const std::string& path, OutputCallback callback,
                                               std::string& error);

std::unique_ptr<AudioInput> openNullInput(InputCallback callback);
std::unique_ptr<AudioOutput> openNullOutput(OutputCallback callback);

}  // namespace jov::audio
