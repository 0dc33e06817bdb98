// Building the device lists from the environment's settings and the sound cards.
#include "audio/device_catalog.h"

#include <map>
#include <optional>

#include "platform/audio/audio_device.h"

namespace jov::wvaudio {
namespace {

// 64-bit FNV-1a: starting from the offset basis, each byte is XORed into the hash, and the hash is
// then multiplied by the FNV prime, wrapping modulo 2^64.
uint64_t fnv1a64(std::string_view text) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : text) {
        // The byte goes through uint8_t so that a byte such as 0xE9 counts as 233 even where char
        // is signed, and the identity stays the same across platforms.
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Whether the setting chooses a virtual device; nothing when it is invalid.
std::optional<bool> isVirtual(const char* setting, bool input) {
    std::string error;
    // A null setting (the variable is unset) is parsed as an empty string.
    const auto selection = audio::parseDeviceSelection(setting ? setting : "", input, error);
    if (!selection) return std::nullopt;
    // Any backend other than PortAudio counts as a virtual device.
    return selection->backend != audio::Backend::PortAudio;
}

// The entries of one direction: (name, number) pairs.
std::vector<SoundCard> entries(const char* setting, bool input, const char* variable,
                               const char* defaultName, const SoundCardLister& cards) {
    const auto virtualDevice = isVirtual(setting, input);
    // An invalid setting gives an empty list, because nothing could be opened.
    if (!virtualDevice) return {};
    // The one entry is named "variable=setting" with number 0, since the layer opens the virtual
    // device whatever number it gets.
    if (*virtualDevice) return {{std::string(variable) + "=" + setting, 0}};
    std::vector<SoundCard> list{{defaultName, 0}};
    std::map<std::string, int> seen;
    // A null lister gives just the default entry.
    for (SoundCard card : cards ? cards(input) : std::vector<SoundCard>{}) {
        // seen counts each card name. The first card keeps its name and later ones get their
        // count, so three cards named "USB" become "USB", "USB #2" and "USB #3". Only cards are
        // counted, not the default entry.
        if (const int n = ++seen[card.name]; n > 1) card.name += " #" + std::to_string(n);
        list.push_back(std::move(card));
    }
    return list;
}

}  // namespace

DeviceIdentity deviceIdentity(std::string_view description) {
    const std::string text(description);
    // The prefixed and suffixed texts give two different hashes, so the two halves of the identity
    // differ even though both come from the description alone.
    const uint64_t high = fnv1a64("jov-output:" + text);
    const uint64_t low = fnv1a64(text + ":jov-output");
    DeviceIdentity identity{};
    // Big-endian: for i = 0 the shift is 56, so byte 0 holds bits 63..56 of high and byte 8 holds
    // bits 63..56 of low.
    for (int i = 0; i < 8; ++i) {
        identity[static_cast<size_t>(i)] = static_cast<uint8_t>(high >> (56 - 8 * i));
        identity[static_cast<size_t>(8 + i)] = static_cast<uint8_t>(low >> (56 - 8 * i));
    }
    return identity;
}

DeviceLists buildDeviceLists(const char* inputSetting, const char* outputSetting,
                             const SoundCardLister& cards) {
    DeviceLists lists;
    for (auto& e :
         entries(inputSetting, true, audio::kInputVariable, "System default microphone", cards)) {
        lists.capture.push_back({std::move(e.name), e.number});
    }
    for (auto& e :
         entries(outputSetting, false, audio::kOutputVariable, "System default speaker", cards)) {
        // The identity is taken from the final name, including any " #n" suffix, before the move
        // empties it.
        const DeviceIdentity identity = deviceIdentity(e.name);
        lists.play.push_back({std::move(e.name), identity, e.number});
    }
    return lists;
}

}  // namespace jov::wvaudio
