// The fifteen C exports, each one line into the process-wide engine behind the C boundary's
// guard: an exception inside becomes the failure result and a log line.
#include "audio/include/wvaudio.h"

#include "audio/engine.h"
#include "platform/log/export_guard.h"

namespace {

using jov::logging::guardExport;

// Created when the library is loaded, destroyed when it is unloaded.
jov::wvaudio::AudioEngine engine;

}  // namespace

extern "C" {

// Each guarded export returns guardExport's fallback (0 or "") when its lambda throws. Otherwise
// the engine's bool result becomes 1 or 0.
int WvAudio_GetCaptureDevices(short* count) noexcept {
    return guardExport("wvaudio: WvAudio_GetCaptureDevices", 0,
                       [&] { return engine.captureDeviceCount(count) ? 1 : 0; });
}
int WvAudio_SetCaptureDevice(short index) noexcept {
    return guardExport("wvaudio: WvAudio_SetCaptureDevice", 0,
                       [&] { return engine.selectCaptureDevice(index) ? 1 : 0; });
}
// The fallback "" is a string literal and names come from the engine's const lists, so the
// returned pointer stays valid while the library is loaded.
const char* WvAudio_GetCapDevice(short index) noexcept {
    return guardExport("wvaudio: WvAudio_GetCapDevice", "",
                       [&] { return engine.captureDeviceName(index); });
}

int WvAudio_GetPlayDevices(short* count) noexcept {
    return guardExport("wvaudio: WvAudio_GetPlayDevices", 0,
                       [&] { return engine.playDeviceCount(count) ? 1 : 0; });
}
const char* WvAudio_GetPlayDevice(short index) noexcept {
    return guardExport("wvaudio: WvAudio_GetPlayDevice", "",
                       [&] { return engine.playDeviceDescription(index); });
}
int WvAudio_SetPlayDevice(short index, JovWindow* window) noexcept {
    return guardExport("wvaudio: WvAudio_SetPlayDevice", 0,
                       [&] { return engine.selectPlayDevice(index, window) ? 1 : 0; });
}

// GetLastErr, SetSilence, the two mutes and Flow only load, store or exchange std::atomic members,
// whose operations are noexcept, so they skip the guard.
uint32_t WvAudio_GetLastErr(void) noexcept {
    return engine.lastError();
}

void WvAudio_SetSilence(int on) noexcept {
    engine.setSilence(on != 0);
}
int WvAudio_MuteCapture(int on) noexcept {
    // exchange gives the previous flag, which is reported as 1 or 0.
    return engine.muteCapture(on != 0) ? 1 : 0;
}
int WvAudio_MutePlay(int on) noexcept {
    return engine.mutePlay(on != 0) ? 1 : 0;
}

// The descriptor arrives as unsigned and is passed on as int. Failure codes are recorded inside
// start.
int WvAudio_MettingStart(uint32_t ssrc, unsigned socket) noexcept {
    return guardExport("wvaudio: WvAudio_MettingStart", 0,
                       [&] { return engine.start(ssrc, static_cast<int>(socket)) ? 1 : 0; });
}
int WvAudio_MettingStop(void) noexcept {
    // Returns 0 when no meeting was started; that case records no error code.
    return guardExport("wvaudio: WvAudio_MettingStop", 0, [] { return engine.stop() ? 1 : 0; });
}

int WvAudio_AddSession(uint32_t key, uint32_t address, unsigned port, unsigned socket) noexcept {
    // The address and port are passed on unchanged. addSession refuses a port above 65535.
    return guardExport("wvaudio: WvAudio_AddSession", 0, [&] {
        return engine.addSession(key, address, port, static_cast<int>(socket)) ? 1 : 0;
    });
}
int WvAudio_RemoveSession(uint32_t key) noexcept {
    return guardExport("wvaudio: WvAudio_RemoveSession", 0,
                       [&] { return engine.removeSession(key) ? 1 : 0; });
}

uint32_t WvAudio_Flow(void) noexcept {
    return engine.flow();
}

}  // extern "C"
