// The twelve C exports, each one line into the process-wide engine.
#include "speech/include/wvspeech.h"

#include "platform/log/log.h"
#include "speech/engine.h"

namespace {

// Created when the library is loaded, destroyed when it is unloaded.
jov::speech::SpeechEngine engine;

}  // namespace

extern "C" {

int OpenSpk(unsigned device) { return engine.playback().open(device) ? 1 : 0; }
void CloseSpk(void) { engine.playback().close(); }
void MuteSpk(int on) { engine.playback().setMute(on != 0); }

int OpenMic(unsigned device, uint32_t sourceId, JovWindow* window) {
    return engine.capture().open(device, sourceId, window) ? 1 : 0;
}
void CloseMic(void) { engine.capture().close(); }
void MuteMic(int on) { engine.capture().setMute(on != 0); }

int AddEndPoint(uint32_t key, uint32_t address, unsigned port, unsigned socket, JovWindow* window) {
    return engine.endpoints().add(key, address, static_cast<uint16_t>(port),
                                  static_cast<int>(socket), window) ? 1 : 0;
}
int RemoveEnPoint(uint32_t key) { return engine.endpoints().remove(key) ? 1 : 0; }
void MoveAllEndPoint(void) { engine.endpoints().removeAll(); }
void Pause(uint32_t key, int on) { engine.endpoints().pause(key, on != 0); }
void Mute(uint32_t key, int on) { engine.endpoints().mute(key, on != 0); }

void WvSpeech_SetLogHandler(WvSpeechLogHandler handler, void* context) {
    jov::logging::setHandler(handler, context);
}

}  // extern "C"
