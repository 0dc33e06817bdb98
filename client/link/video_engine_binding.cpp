// wvvideo's exports in a table of function pointers, looked up by their exact names in a
// library opened with RTLD_LOCAL, so another engine's exports of the same name never interfere.
// The client uses the first capture front end (VFW...); the second (DS...) and the screen
// entries are not bound.
#include "client/link/video_engine_binding.h"

#include "wvvideo.h"

namespace jov::client::link {

namespace {

struct VideoExports {
    decltype(&AddEndpoint) addEndpoint = nullptr;
    decltype(&ReleaseEndpoint) releaseEndpoint = nullptr;
    decltype(&ReleaseAll) releaseAll = nullptr;
    decltype(&SetEndPointWindow) setEndPointWindow = nullptr;
    decltype(&Pause) pause = nullptr;
    decltype(&Continue) resume = nullptr;
    decltype(&SetBaseFrames) setBaseFrames = nullptr;
    decltype(&VFWInitVideo) initVideo = nullptr;
    decltype(&VFWSetMainWnd) setMainWnd = nullptr;
    decltype(&VFWShowViewWindow) showViewWindow = nullptr;
    decltype(&VFWHide) hide = nullptr;
    decltype(&VFWStartTrans) startTrans = nullptr;
    decltype(&VFWStopTrans) stopTrans = nullptr;
    decltype(&VFWUnloadVideo) unloadVideo = nullptr;

    // Binds the fourteen exports in a fixed order; the && chain stops at the first export the
    // library lacks. Later members then stay null and `problem` is left as that failing bind call
    // wrote it. The library's Continue export is stored in `resume`. Returns true only when every
    // member is bound.
    bool bind(const EngineLibrary& library, std::string& problem) {
        return library.bind(addEndpoint, "AddEndpoint", problem) &&
               library.bind(releaseEndpoint, "ReleaseEndpoint", problem) &&
               library.bind(releaseAll, "ReleaseAll", problem) &&
               library.bind(setEndPointWindow, "SetEndPointWindow", problem) &&
               library.bind(pause, "Pause", problem) && library.bind(resume, "Continue", problem) &&
               library.bind(setBaseFrames, "SetBaseFrames", problem) &&
               library.bind(initVideo, "VFWInitVideo", problem) &&
               library.bind(setMainWnd, "VFWSetMainWnd", problem) &&
               library.bind(showViewWindow, "VFWShowViewWindow", problem) &&
               library.bind(hide, "VFWHide", problem) &&
               library.bind(startTrans, "VFWStartTrans", problem) &&
               library.bind(stopTrans, "VFWStopTrans", problem) &&
               library.bind(unloadVideo, "VFWUnloadVideo", problem);
    }
};

// Owns the opened library and forwards each virtual call to its export. It unpacks a VideoRect
// into x, y, width and height and passes a bool flag as 1 or 0. Only loadVideoEngine builds one,
// and only after bind succeeded, so no entry of exports_ is null when called.
class VideoEngineLibrary final : public VideoEngine {
  public:
    // The library is moved in and the table is copied. The copied pointers stay usable because
    // library_ keeps the library open for the object's whole life.
    VideoEngineLibrary(EngineLibrary library, const VideoExports& exports)
        : library_(std::move(library)), exports_(exports) {}

    // The export answers with an integer, and any nonzero value counts as success; for example, 0
    // becomes false.
    bool addEndpoint(uint32_t key, uint32_t socket, int32_t address, uint32_t port,
                     JovWindow* window, const VideoRect& place, bool show) override {
        return exports_.addEndpoint(key, socket, address, port, window, place.x, place.y,
                                    place.width, place.height, show ? 1 : 0) != 0;
    }
    // Same convention as addEndpoint: a nonzero return from the export means the key was released.
    bool releaseEndpoint(uint32_t key) override { return exports_.releaseEndpoint(key) != 0; }
    void releaseAll() override { exports_.releaseAll(); }
    void setEndpointWindow(uint32_t key, JovWindow* window, const VideoRect& place,
                           bool show) override {
        exports_.setEndPointWindow(key, window, place.x, place.y, place.width, place.height,
                                   show ? 1 : 0);
    }
    void pause(uint32_t key) override { exports_.pause(key); }
    void resume(uint32_t key) override { exports_.resume(key); }
    void setBaseFrames(uint32_t framesPerSecond) override {
        exports_.setBaseFrames(framesPerSecond);
    }
    // sizeCode reaches the export unchanged; a nonzero return means capture was set up.
    bool initCapture(JovWindow* mainWindow, const VideoRect& preview, int32_t sizeCode) override {
        // The last argument is reserved and has no effect.
        return exports_.initVideo(mainWindow, preview.x, preview.y, preview.width, preview.height,
                                  sizeCode, 0) != 0;
    }
    void setMainWindow(JovWindow* mainWindow, const VideoRect& preview) override {
        exports_.setMainWnd(mainWindow, preview.x, preview.y, preview.width, preview.height);
    }
    void showViewWindow(JovWindow* window, const VideoRect& place, bool show) override {
        exports_.showViewWindow(window, place.x, place.y, place.width, place.height, show ? 1 : 0);
    }
    // hidden true is passed as 1, false as 0.
    void hidePreview(bool hidden) override { exports_.hide(hidden ? 1 : 0); }
    void startTransmission(uint32_t ownId) override { exports_.startTrans(ownId); }
    void stopTransmission() override { exports_.stopTrans(0); }  // its argument is not used
    void unloadCapture() override { exports_.unloadVideo(); }

  private:
    EngineLibrary library_;  // closed last: the table points into it
    // Declared after library_, so it is destroyed before the library it points into.
    VideoExports exports_;
};

}  // namespace

// Either failure, opening the file or binding an export, returns null with `problem` set by that
// step. On success the opened library is moved out of the optional into the engine.
std::unique_ptr<VideoEngine> loadVideoEngine(std::string& problem, std::string_view fileName) {
    // Never unloaded, as every engine (see Unloading).
    std::optional<EngineLibrary> library = EngineLibrary::open(fileName, problem, Unloading::Never);
    if (!library) return nullptr;
    VideoExports exports;
    // The table is filled on the stack first; a half-bound table is discarded with the optional
    // library and never reaches an engine.
    if (!exports.bind(*library, problem)) return nullptr;
    return std::make_unique<VideoEngineLibrary>(std::move(*library), exports);
}

// Never returns null. On failure the problem is passed once to `report`, prefixed "video engine
// off: ", and a NullVideoEngine is returned, so callers use the result without checking.
std::unique_ptr<VideoEngine> bindVideoEngine(const ProblemReport& report,
                                             std::string_view fileName) {
    std::string problem;
    if (auto engine = loadVideoEngine(problem, fileName)) return engine;
    // An empty report (one that tests false) skips the message but still yields the null engine.
    if (report) report("video engine off: " + problem);
    return std::make_unique<NullVideoEngine>();
}

}  // namespace jov::client::link
