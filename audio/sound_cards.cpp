// The sound cards PortAudio offers, for the device lists. This is the one place where the engine
// talks to PortAudio itself: the audio device layer opens devices by number but does not list
// them yet; the listing belongs beside its PortAudio backend and should move there.
#include <portaudio.h>

#include "audio/device_catalog.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/quiet_sound_libraries.h"

namespace jov::wvaudio {

std::vector<SoundCard> listSoundCards(bool input) {
    audio::quietSoundLibraries();
    if (Pa_Initialize() != paNoError) return {};
    std::vector<SoundCard> cards;
    unsigned seen = 0;  // the layer's numbering: the n-th card with channels in this direction
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (!info) continue;
        const int channels = input ? info->maxInputChannels : info->maxOutputChannels;
        if (channels <= 0) continue;
        ++seen;
        PaStreamParameters mono{};
        mono.device = i;
        mono.channelCount = 1;
        mono.sampleFormat = paInt16;
        mono.suggestedLatency = 3 * 0.040;
        if (Pa_IsFormatSupported(input ? &mono : nullptr, input ? nullptr : &mono,
                                 audio::kSampleRate) != paFormatIsSupported) {
            continue;
        }
        const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
        std::string name = info->name ? info->name : "?";
        if (api && api->name) name = std::string(api->name) + ": " + name;
        cards.push_back({std::move(name), seen});
    }
    Pa_Terminate();
    return cards;
}

}  // namespace jov::wvaudio
