// The engine's C functions, each one line into the process-wide objects, which live from the
// library's load to its unload.
#include "include/wvvideo.h"
#include "platform/log/log.h"
#include "vfw_capture.h"
#include "video_engine.h"
#include "wvmp4.h"

namespace {

// The codec driver's lines join the engine's own, so that one handler receives both, from
// before the engine exists until after it has gone. The driver may stay loaded after this
// library: it must not call back into it then.
struct CodecLogForwarding {
    static void forward(void*, int level, const char* line) {
        jov::logging::write(static_cast<jov::logging::Level>(level), line);
    }
    CodecLogForwarding() { Wvmp4_SetLogHandler(&forward, nullptr); }
    ~CodecLogForwarding() { Wvmp4_SetLogHandler(nullptr, nullptr); }
};

struct VideoLibrary {
    CodecLogForwarding codecLog;  // first: made first, gone last
    jov::video::VideoEngine engine;
    jov::video::VfwCapture vfw{engine};
};

VideoLibrary library;

jov::video::ViewPlacement placement(JovWindow* window, int32_t x, int32_t y, int32_t width,
                                    int32_t height, int32_t show) {
    return {window, x, y, width, height, show};
}

}  // namespace

extern "C" {

int AddEndpoint(uint32_t key, uint32_t socket, int32_t address, uint32_t port, JovWindow* window,
                int32_t x, int32_t y, int32_t width, int32_t height, int32_t show) {
    jov::video::EndpointSettings settings;
    settings.key = key;
    settings.socket = static_cast<int>(socket);
    settings.address = static_cast<uint32_t>(address);
    settings.port = static_cast<uint16_t>(port);
    settings.placement = placement(window, x, y, width, height, show);
    return library.engine.addEndpoint(settings) ? 1 : 0;
}

int ReleaseEndpoint(uint32_t key) { return library.engine.endpoints().release(key) ? 1 : 0; }

void ReleaseAll(void) { library.engine.endpoints().releaseAll(); }

void SetEndPointWindow(uint32_t key, JovWindow* window, int32_t x, int32_t y, int32_t width,
                       int32_t height, int32_t show) {
    library.engine.endpoints().setView(key, placement(window, x, y, width, height, show));
}

void Pause(uint32_t key) { library.engine.endpoints().setPaused(key, true); }

void Continue(uint32_t key) { library.engine.resume(key); }

void SetBaseFrames(uint32_t frameRate) { library.engine.rateControl().setRate(frameRate); }

int VFWInitVideo(JovWindow* mainWindow, int32_t x, int32_t y, int32_t width, int32_t height,
                 int32_t sizeCode, int32_t reserved) {
    return library.vfw.init(placement(mainWindow, x, y, width, height, 1), sizeCode, reserved)
               ? 1
               : 0;
}

void VFWSetMainWnd(JovWindow* mainWindow, int32_t x, int32_t y, int32_t width, int32_t height) {
    library.vfw.setMainWindow(placement(mainWindow, x, y, width, height, 1));
}

void VFWShowViewWindow(JovWindow* window, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t show) {
    library.vfw.showViewWindow(placement(window, x, y, width, height, show));
}

void VFWHide(int32_t flag) { library.vfw.hide(flag); }

void VFWStartTrans(uint32_t localSourceId) { library.vfw.startTransmission(localSourceId); }

void VFWStopTrans(uint32_t) { library.vfw.stopTransmission(); }

void VFWUnloadVideo(void) { library.vfw.unload(); }

// The second front end comes later; until then it reports no camera and does nothing.
int DSInitVideo(JovWindow*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
void DSSetMainWnd(JovWindow*, int32_t, int32_t, int32_t, int32_t) {}
void DSShowViewWindow(JovWindow*, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void DSHide(int32_t) {}
void DSStartTrans(uint32_t) {}
void DSStopTrans(uint32_t) {}
void DSUnloadVideo(void) {}

int InitScreen(void) { return 1; }
void UnitScreen(void) {}

void WvVideo_SetLogHandler(WvVideoLogHandler handler, void* context) {
    jov::logging::setHandler(handler, context);
}

}  // extern "C"
