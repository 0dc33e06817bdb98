// The twelve C exports, each one line into the process-wide engine behind the C boundary's
// guard: an exception inside becomes the failure result and a log line.
#include "speech/include/wvspeech.h"

#include "platform/log/export_guard.h"
#include "speech/engine.h"

namespace {

using jov::logging::guardExport;

// Created when the library is loaded, destroyed when it is unloaded.
jov::speech::SpeechEngine engine;

}  // namespace

extern "C" {

// 0 is the failure value: any exception inside gives 0 and a log line under this name.
int OpenSpk(unsigned device) noexcept {
    return guardExport("wvspeech: OpenSpk", 0,
                       [&] { return engine.playback().open(device) ? 1 : 0; });
}
// The void exports have no failure value; an exception is only logged.
void CloseSpk(void) noexcept {
    guardExport("wvspeech: CloseSpk", [] { engine.playback().close(); });
}
void MuteSpk(int on) noexcept {
    // Any nonzero `on` counts as true.
    guardExport("wvspeech: MuteSpk", [&] { engine.playback().setMute(on != 0); });
}

int OpenMic(unsigned device, uint32_t sourceId, JovWindow* window) noexcept {
    // Returns 0 also when the microphone is already open, since open() refuses unless it is
    // closed.
    return guardExport("wvspeech: OpenMic", 0,
                       [&] { return engine.capture().open(device, sourceId, window) ? 1 : 0; });
}
void CloseMic(void) noexcept {
    guardExport("wvspeech: CloseMic", [] { engine.capture().close(); });
}
void MuteMic(int on) noexcept {
    guardExport("wvspeech: MuteMic", [&] { engine.capture().setMute(on != 0); });
}

void SetSpkVolume(unsigned percent) noexcept {
    // Takes effect on the playback object as it is now.
    guardExport("wvspeech: SetSpkVolume", [&] { engine.playback().setVolume(percent); });
}

void SetMicVolume(unsigned percent) noexcept {
    // Kept in the capture, so it also applies after a later OpenMic.
    guardExport("wvspeech: SetMicVolume", [&] { engine.capture().setVolume(percent); });
}

int AddEndPoint(uint32_t key, uint32_t address, unsigned port, unsigned socket,
                JovWindow* window) noexcept {
    return guardExport("wvspeech: AddEndPoint", 0, [&] {
        // The port is cut to 16 bits, so 70000 becomes 4464; the socket is cast to int.
        return engine.endpoints().add(key, address, static_cast<uint16_t>(port),
                                      static_cast<int>(socket), window)
                   ? 1
                   : 0;
    });
}
int RemoveEnPoint(uint32_t key) noexcept {
    // 0 both for a key not in the table and for an exception.
    return guardExport("wvspeech: RemoveEnPoint", 0,
                       [&] { return engine.endpoints().remove(key) ? 1 : 0; });
}
void MoveAllEndPoint(void) noexcept {
    // Removes every endpoint, waiting for each receive thread in turn.
    guardExport("wvspeech: MoveAllEndPoint", [] { engine.endpoints().removeAll(); });
}
void Pause(uint32_t key, int on) noexcept {
    guardExport("wvspeech: Pause", [&] { engine.endpoints().pause(key, on != 0); });
}
void Mute(uint32_t key, int on) noexcept {
    guardExport("wvspeech: Mute", [&] { engine.endpoints().mute(key, on != 0); });
}

void WvSpeech_SetLogHandler(WvSpeechLogHandler handler, void* context) noexcept {
    // Not wrapped in the guard: the handler and context go straight to the logging layer.
    jov::logging::setHandler(handler, context);
}

}  // extern "C"
