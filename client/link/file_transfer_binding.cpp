// filexfer's four exports in a table of function pointers. The component's windows and
// sockets live in Qt objects of its own, so its library stays loaded to the program's end.
#include "client/link/file_transfer_binding.h"

#include <string>

#include "filexfer.h"

namespace jov::client::link {

namespace {

// The pointer types come from the declarations in filexfer.h through decltype, so an export whose
// signature changes there no longer compiles here rather than being called with the wrong
// arguments. Every slot stays null until bind fills it.
struct FileTransferExports {
    decltype(&WvFile_init) init = nullptr;
    decltype(&WvFile_AddPoint) addPoint = nullptr;
    decltype(&WvFile_RemovePoint) removePoint = nullptr;
    decltype(&WvFile_SHOW) show = nullptr;

    // The && chain stops at the first missing export. `problem` then names only that export, and
    // the slots after it stay null; the caller discards the table in that case.
    bool bind(const EngineLibrary& library, std::string& problem) {
        return library.bind(init, "WvFile_init", problem) &&
               library.bind(addPoint, "WvFile_AddPoint", problem) &&
               library.bind(removePoint, "WvFile_RemovePoint", problem) &&
               library.bind(show, "WvFile_SHOW", problem);
    }
};

// The object keeps the EngineLibrary by value, so the handle lives at least as long as the object
// that calls through the table.
class FileTransferLibrary final : public FileTransfer {
  public:
    FileTransferLibrary(EngineLibrary library, const FileTransferExports& exports)
        : library_(std::move(library)), exports_(exports) {}

    void start(uint32_t ownId, int port, std::string_view serverAddress) override {
        // The temporary std::string gives the export a NUL-terminated copy, which a string_view
        // does not promise. It lives until the end of the full expression, so c_str() stays valid
        // for the whole call.
        exports_.init(ownId, port, std::string(serverAddress).c_str());
    }
    void addMember(uint32_t memberId, std::string_view ip, int port,
                   std::string_view name) override {
        exports_.addPoint(memberId, std::string(ip).c_str(), port, std::string(name).c_str());
    }
    void removeMember(uint32_t memberId) override { exports_.removePoint(memberId); }
    void showSendWindow() override { exports_.show(); }

  private:
    EngineLibrary library_;  // closed last: the table points into it
    FileTransferExports exports_;
};

}  // namespace

std::unique_ptr<FileTransfer> bindFileTransfer(const ProblemReport& report,
                                               std::string_view fileName) {
    std::string problem;
    // With Unloading::Never the library is opened with RTLD_NODELETE, so it stays mapped even
    // after the FileTransferLibrary and its handle are gone.
    if (auto library = EngineLibrary::open(fileName, problem, Unloading::Never)) {
        FileTransferExports exports;
        if (exports.bind(*library, problem)) {
            return std::make_unique<FileTransferLibrary>(std::move(*library), exports);
        }
    }
    // `problem` holds the message from whichever step failed, the open or the first missing
    // export. An empty `report` is skipped, and the null form is returned either way.
    if (report) report("file transfer off: " + problem);
    return std::make_unique<NullFileTransfer>();
}

}  // namespace jov::client::link
