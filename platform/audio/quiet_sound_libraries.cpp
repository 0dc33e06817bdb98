// Dropping the sound libraries' own messages.
#include "platform/audio/quiet_sound_libraries.h"

#include <dlfcn.h>

#include <mutex>

namespace jov::audio {

namespace {

// The setters' shapes as the libraries document them. They are looked up in the copies already
// loaded (PortAudio brings them), so nothing more is linked and a library that is absent is
// simply nothing to quieten.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);
using JackMessageFunction = void (*)(const char* message);
using JackSetMessageFunction = void (*)(JackMessageFunction);

void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
void dropJackMessage(const char*) {}

// The library's handle if it is loaded already (never loads it).
void* loaded(const char* library) {
    return ::dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
}

template <typename Function>
Function lookUp(void* library, const char* name) {
    return reinterpret_cast<Function>(::dlsym(library, name));
}

void quieten() {
    if (void* alsa = loaded("libasound.so.2")) {
        if (auto set = lookUp<AlsaSetErrorHandler>(alsa, "snd_lib_error_set_handler")) {
            set(&dropAlsaMessage);
        }
        ::dlclose(alsa);  // the reference RTLD_NOLOAD took; PortAudio's stays
    }
    if (void* jack = loaded("libjack.so.0")) {
        for (const char* name : {"jack_set_error_function", "jack_set_info_function"}) {
            if (auto set = lookUp<JackSetMessageFunction>(jack, name)) set(&dropJackMessage);
        }
        ::dlclose(jack);
    }
}

}  // namespace

void quietSoundLibraries() {
    static std::once_flag once;
    std::call_once(once, quieten);
}

}  // namespace jov::audio
