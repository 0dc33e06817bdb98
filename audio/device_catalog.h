// The device lists of the engine, built once when the library is loaded: capture devices (name,
// number for the audio device layer) and play devices (description, a 16-byte identity, number).
//
// When JOV_AUDIO_INPUT / JOV_AUDIO_OUTPUT choose a virtual device ("null", "wav:PATH", ...), the
// audio device layer opens that device whatever number it is given, so the list holds exactly
// that one entry, named after the setting. Otherwise it holds the system default (number 0) and
// then the sound cards usable for 8 kHz 16-bit mono, under the layer's numbers.
//
// A play device's identity is derived from its description alone, so it stays the same from run
// to run while the card keeps its name: the 64-bit FNV-1a hash of "jov-output:" followed by the
// description, then that of the description followed by ":jov-output", both big-endian. Cards
// of the same name are told apart by " #2", " #3", ... added to the later ones' descriptions.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_device.h"

namespace jov::wvaudio {

using DeviceIdentity = std::array<uint8_t, 16>;

struct CaptureDevice {
    std::string name;
    unsigned number = 0;
};

struct PlayDevice {
    std::string description;
    DeviceIdentity identity{};
    unsigned number = 0;
};

struct DeviceLists {
    std::vector<CaptureDevice> capture;
    std::vector<PlayDevice> play;
};

using audio::SoundCard;
using SoundCardLister = std::function<std::vector<SoundCard>(bool input)>;

// `inputSetting` / `outputSetting`: the variables' values (null when unset). An invalid
// setting gives an empty list: nothing could be opened.
DeviceLists buildDeviceLists(const char* inputSetting, const char* outputSetting,
                             const SoundCardLister& cards);

DeviceIdentity deviceIdentity(std::string_view description);

}  // namespace jov::wvaudio
