// The engine's C functions, each one line into the process-wide objects, which live from the
// library's load to its unload, behind the C boundary's guard: an exception inside becomes the
// failure result and a log line.
#include "ds_capture.h"
#include "include/wvvideo.h"
#include "platform/log/export_guard.h"
#include "vfw_capture.h"
#include "video_engine.h"
#include "wvmp4.h"

namespace {

using jov::logging::guardExport;

// The codec driver's lines join the engine's own, so that one handler receives both, from
// before the engine exists until after it has gone. The driver may stay loaded after this
// library: it must not call back into it then.
struct CodecLogForwarding {
    // The codec's level number is cast straight to the engine's Level, so the two numberings must
    // agree.
    static void forward(void*, int level, const char* line) {
        jov::logging::write(static_cast<jov::logging::Level>(level), line);
    }
    // The handler is installed when the library object is built and removed when it is destroyed.
    CodecLogForwarding() { Wvmp4_SetLogHandler(&forward, nullptr); }
    ~CodecLogForwarding() { Wvmp4_SetLogHandler(nullptr, nullptr); }
};

// Members are built in declaration order and destroyed in reverse, so both front ends, which hold
// a reference to the engine, are destroyed before it.
struct VideoLibrary {
    CodecLogForwarding codecLog;  // first: made first, gone last
    // The recorder and the screen-image library are bound now, where present.
    jov::video::VideoEngine engine{jov::video::HookLibraryFiles::besideEngine()};
    jov::video::VfwCapture vfw{engine};
    jov::video::DsCapture ds{engine};
};

// A namespace-scope object: constructed when the library is loaded and destroyed when it is
// unloaded.
VideoLibrary library;

// Packs the C arguments into a ViewPlacement in field order.
jov::video::ViewPlacement placement(JovWindow* window, int32_t x, int32_t y, int32_t width,
                                    int32_t height, int32_t show) {
    return {window, x, y, width, height, show};
}

}  // namespace

extern "C" {

// The signed address is reinterpreted bit for bit as unsigned, and the port is cut to 16 bits:
// 70000 becomes 4464.
int AddEndpoint(uint32_t key, uint32_t socket, int32_t address, uint32_t port, JovWindow* window,
                int32_t x, int32_t y, int32_t width, int32_t height, int32_t show) noexcept {
    // An exception inside gives 0, the same result as a refused add.
    return guardExport("wvvideo: AddEndpoint", 0, [&] {
        jov::video::EndpointSettings settings;
        settings.key = key;
        settings.socket = static_cast<int>(socket);
        settings.address = static_cast<uint32_t>(address);
        settings.port = static_cast<uint16_t>(port);
        settings.placement = placement(window, x, y, width, height, show);
        return library.engine.addEndpoint(settings) ? 1 : 0;
    });
}

int ReleaseEndpoint(uint32_t key) noexcept {
    return guardExport("wvvideo: ReleaseEndpoint", 0,
                       [&] { return library.engine.endpoints().release(key) ? 1 : 0; });
}

void ReleaseAll(void) noexcept {
    guardExport("wvvideo: ReleaseAll", [] { library.engine.endpoints().releaseAll(); });
}

void SetEndPointWindow(uint32_t key, JovWindow* window, int32_t x, int32_t y, int32_t width,
                       int32_t height, int32_t show) noexcept {
    guardExport("wvvideo: SetEndPointWindow", [&] {
        library.engine.endpoints().setView(key, placement(window, x, y, width, height, show));
    });
}

void Pause(uint32_t key) noexcept {
    // The result of setPaused is dropped, so pausing an unknown key does nothing and reports
    // nothing.
    guardExport("wvvideo: Pause", [&] { library.engine.endpoints().setPaused(key, true); });
}

void Continue(uint32_t key) noexcept {
    // Resumes through the engine rather than calling setPaused(key, false) on the table directly.
    guardExport("wvvideo: Continue", [&] { library.engine.resume(key); });
}

void SetBaseFrames(uint32_t frameRate) noexcept {
    guardExport("wvvideo: SetBaseFrames", [&] { library.engine.rateControl().setRate(frameRate); });
}

int VFWInitVideo(JovWindow* mainWindow, int32_t x, int32_t y, int32_t width, int32_t height,
                 int32_t sizeCode, int32_t reserved) noexcept {
    return guardExport("wvvideo: VFWInitVideo", 0, [&] {
        // The main window is always placed as shown; the last argument is passed through to init
        // unchanged.
        return library.vfw.init(placement(mainWindow, x, y, width, height, 1), sizeCode, reserved)
                   ? 1
                   : 0;
    });
}

void VFWSetMainWnd(JovWindow* mainWindow, int32_t x, int32_t y, int32_t width,
                   int32_t height) noexcept {
    guardExport("wvvideo: VFWSetMainWnd",
                [&] { library.vfw.setMainWindow(placement(mainWindow, x, y, width, height, 1)); });
}

void VFWShowViewWindow(JovWindow* window, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t show) noexcept {
    guardExport("wvvideo: VFWShowViewWindow",
                [&] { library.vfw.showViewWindow(placement(window, x, y, width, height, show)); });
}

void VFWHide(int32_t flag) noexcept {
    guardExport("wvvideo: VFWHide", [&] { library.vfw.hide(flag); });
}

void VFWStartTrans(uint32_t localSourceId) noexcept {
    guardExport("wvvideo: VFWStartTrans", [&] { library.vfw.startTransmission(localSourceId); });
}

// The source id is ignored; stopping does not depend on which source was started.
void VFWStopTrans(uint32_t) noexcept {
    guardExport("wvvideo: VFWStopTrans", [] { library.vfw.stopTransmission(); });
}

void VFWUnloadVideo(void) noexcept {
    guardExport("wvvideo: VFWUnloadVideo", [] { library.vfw.unload(); });
}

int DSInitVideo(JovWindow* mainWindow, int32_t x, int32_t y, int32_t width, int32_t height,
                int32_t sizeCode, int32_t deviceIndex) noexcept {
    return guardExport("wvvideo: DSInitVideo", 0, [&] {
        // A negative device index makes init return false without trying any camera.
        return library.ds.init(placement(mainWindow, x, y, width, height, 1), sizeCode, deviceIndex)
                   ? 1
                   : 0;
    });
}

void DSSetMainWnd(JovWindow* mainWindow, int32_t x, int32_t y, int32_t width,
                  int32_t height) noexcept {
    guardExport("wvvideo: DSSetMainWnd",
                [&] { library.ds.setMainWindow(placement(mainWindow, x, y, width, height, 1)); });
}

void DSShowViewWindow(JovWindow* window, int32_t x, int32_t y, int32_t width, int32_t height,
                      int32_t show) noexcept {
    guardExport("wvvideo: DSShowViewWindow",
                [&] { library.ds.showViewWindow(placement(window, x, y, width, height, show)); });
}

void DSHide(int32_t flag) noexcept {
    guardExport("wvvideo: DSHide", [&] { library.ds.hide(flag); });
}

void DSStartTrans(uint32_t localSourceId) noexcept {
    guardExport("wvvideo: DSStartTrans", [&] { library.ds.startTransmission(localSourceId); });
}

void DSStopTrans(uint32_t) noexcept {
    guardExport("wvvideo: DSStopTrans", [] { library.ds.stopTransmission(); });
}

void DSUnloadVideo(void) noexcept {
    guardExport("wvvideo: DSUnloadVideo", [] { library.ds.unload(); });
}

// The screen-image library is the capture front ends' business; these two leave it alone.
int InitScreen(void) noexcept {
    // Always reports success.
    return 1;
}
void UnitScreen(void) noexcept {}

// Not wrapped in guardExport; it hands the handler and context straight to the logging layer.
void WvVideo_SetLogHandler(WvVideoLogHandler handler, void* context) noexcept {
    jov::logging::setHandler(handler, context);
}

}  // extern "C"
