// wvrecord's client-side exports in a table of function pointers. The video engine opens the
// same library (the loader hands out one copy), so the recording the client opens is the one
// the engine's frames go to. The library stays loaded to the program's end, like the engines.
#include "client/link/recorder_binding.h"

#include <mutex>

#include "wvrecord.h"

namespace jov::client::link {

namespace {

struct RecorderExports {
    decltype(&OpenLocalRecord) openLocal = nullptr;
    decltype(&CloseLocalRecord) closeLocal = nullptr;
    decltype(&OpenRemoteRecord) openRemote = nullptr;
    decltype(&CloseRemoteRecord) closeRemote = nullptr;

    bool bind(const EngineLibrary& library, std::string& problem) {
        return library.bind(openLocal, "OpenLocalRecord", problem) &&
               library.bind(closeLocal, "CloseLocalRecord", problem) &&
               library.bind(openRemote, "OpenRemoteRecord", problem) &&
               library.bind(closeRemote, "CloseRemoteRecord", problem);
    }
};

class RecorderLibrary final : public Recorder {
  public:
    RecorderLibrary(EngineLibrary library, const RecorderExports& exports)
        : library_(std::move(library)), exports_(exports) {}
    ~RecorderLibrary() override { closeLocalRecord(); }

    bool openLocalRecord(const std::string& folder, StopHandler stopped) override {
        {
            std::lock_guard lock(mutex_);
            stopped_ = std::move(stopped);
        }
        WvRecordOptions options{};
        options.onStopped = [](void* self, int reason) {
            static_cast<RecorderLibrary*>(self)->onStopped(reason);
        };
        options.context = this;
        return exports_.openLocal(folder.c_str(), &options) == 1;
    }
    // Waits for the writer to finish the file; the stop handler is not called after it.
    void closeLocalRecord() override { exports_.closeLocal(nullptr); }
    bool openRemoteRecord(uint32_t key) override { return exports_.openRemote(key) == 1; }
    void closeRemoteRecord(uint32_t key) override { exports_.closeRemote(key); }

  private:
    void onStopped(int reason) {
        std::lock_guard lock(mutex_);
        if (stopped_) stopped_(reason);
    }

    EngineLibrary library_;  // closed last: the table points into it
    RecorderExports exports_;
    std::mutex mutex_;
    StopHandler stopped_;
};

}  // namespace

std::unique_ptr<Recorder> bindRecorder(const ProblemReport& report, std::string_view fileName) {
    std::string problem;
    if (auto library = EngineLibrary::open(fileName, problem, Unloading::Never)) {
        RecorderExports exports;
        if (exports.bind(*library, problem)) {
            return std::make_unique<RecorderLibrary>(std::move(*library), exports);
        }
    }
    if (report) report("recording off: " + problem);
    return std::make_unique<NullRecorder>();
}

}  // namespace jov::client::link
