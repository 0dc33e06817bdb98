// scrgrab's four client exports in a table of function pointers (the video engine's hook,
// InputImage, is the engine's business). The library stays loaded to the program's end, as
// its windows and sockets are Qt objects of its own.
#include "client/link/screen_sharing_binding.h"

#include <string>

#include "scrgrab.h"

namespace jov::client::link {

namespace {

struct ScreenSharingExports {
    decltype(&WvCapture_init) init = nullptr;
    decltype(&WvCapture_AddPoint) addPoint = nullptr;
    decltype(&WvCapture_RemovePoint) removePoint = nullptr;
    decltype(&WvCapture_StartSend) startSend = nullptr;

    bool bind(const EngineLibrary& library, std::string& problem) {
        return library.bind(init, "WvCapture_init", problem) &&
               library.bind(addPoint, "WvCapture_AddPoint", problem) &&
               library.bind(removePoint, "WvCapture_RemovePoint", problem) &&
               library.bind(startSend, "WvCapture_StartSend", problem);
    }
};

class ScreenSharingLibrary final : public ScreenSharing {
  public:
    ScreenSharingLibrary(EngineLibrary library, const ScreenSharingExports& exports)
        : library_(std::move(library)), exports_(exports) {}

    void start(uint32_t ownId, int port, std::string_view serverAddress) override {
        // The component draws in windows of its own; it is given no window of the client's.
        exports_.init(nullptr, ownId, port, std::string(serverAddress).c_str());
    }
    void addMember(uint32_t memberId, std::string_view ip, int port, std::string_view name, int x,
                   int y) override {
        exports_.addPoint(memberId, std::string(ip).c_str(), port, std::string(name).c_str(), x, y);
    }
    void removeMember(uint32_t memberId) override { exports_.removePoint(memberId); }
    void startSending() override { exports_.startSend(); }

  private:
    EngineLibrary library_;  // closed last: the table points into it
    ScreenSharingExports exports_;
};

}  // namespace

std::unique_ptr<ScreenSharing> bindScreenSharing(const ProblemReport& report,
                                                 std::string_view fileName) {
    std::string problem;
    if (auto library = EngineLibrary::open(fileName, problem, Unloading::Never)) {
        ScreenSharingExports exports;
        if (exports.bind(*library, problem)) {
            return std::make_unique<ScreenSharingLibrary>(std::move(*library), exports);
        }
    }
    if (report) report("screen sharing off: " + problem);
    return std::make_unique<NullScreenSharing>();
}

}  // namespace jov::client::link
