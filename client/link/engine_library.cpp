// Finding, opening and closing an engine library, and looking up its exports.
#include "client/link/engine_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

namespace jov::client::link {

namespace {

// The install's library folder relative to its prefix ("lib", or "lib/<multiarch>" in /usr).
#ifdef JOV_INSTALL_LIBDIR
constexpr std::string_view kInstallLibraryFolder = JOV_INSTALL_LIBDIR;
#else
constexpr std::string_view kInstallLibraryFolder = "lib";
#endif

bool isPath(std::string_view name) {
    return name.find('/') != std::string_view::npos;
}

bool fileExists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

std::string loaderError() {
    const char* text = ::dlerror();
    return text != nullptr ? text : "no reason given";
}

}  // namespace

std::vector<std::string> libraryCandidates(std::string_view fileName,
                                           std::string_view programDirectory) {
    const std::string name(fileName);
    if (isPath(name)) return {name};
    std::vector<std::string> candidates;
    if (!programDirectory.empty()) {
        const std::filesystem::path folder(programDirectory);
        candidates.push_back((folder / ".." / "lib" / name).lexically_normal().string());
        if (kInstallLibraryFolder != "lib") {
            candidates.push_back(
                (folder / ".." / kInstallLibraryFolder / name).lexically_normal().string());
        }
        candidates.push_back((folder / name).lexically_normal().string());
    }
    candidates.push_back(name);
    return candidates;
}

std::string programDirectory() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

std::optional<EngineLibrary> EngineLibrary::open(std::string_view fileName, std::string& problem,
                                                 Unloading unloading) {
    return open(fileName, programDirectory(), problem, unloading);
}

std::optional<EngineLibrary> EngineLibrary::open(std::string_view fileName,
                                                 std::string_view programDirectory,
                                                 std::string& problem, Unloading unloading) {
    const std::vector<std::string> candidates = libraryCandidates(fileName, programDirectory);
    // A file that exists is the one meant: its failure is reported, not hidden by a later try.
    std::string chosen = candidates.back();
    for (const std::string& candidate : candidates) {
        if (isPath(candidate) && fileExists(candidate)) {
            chosen = candidate;
            break;
        }
    }
    // RTLD_LOCAL: engines export functions of the same name (Pause, ...), and each binding must
    // reach its own library's.
    const int kept = unloading == Unloading::Never ? RTLD_NODELETE : 0;
    void* handle = ::dlopen(chosen.c_str(), RTLD_NOW | RTLD_LOCAL | kept);
    if (handle == nullptr) {
        const std::string name(fileName);
        if (isPath(chosen)) {
            problem = name + ": cannot load " + chosen + ": " + loaderError();
        } else {
            // Every path tried, then the usual search by name.
            std::string tried;
            for (size_t k = 0; k + 1 < candidates.size(); ++k) {
                tried += (k == 0 ? " is not at " : " nor ") + candidates[k];
            }
            problem = name + tried + (tried.empty() ? ": " : ", and ") +
                      "loading it by name failed: " + loaderError();
        }
        return std::nullopt;
    }
    return EngineLibrary(handle, chosen);
}

EngineLibrary::EngineLibrary(EngineLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

EngineLibrary& EngineLibrary::operator=(EngineLibrary&& other) noexcept {
    if (this != &other) {
        if (handle_ != nullptr) ::dlclose(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
    }
    return *this;
}

EngineLibrary::~EngineLibrary() {
    if (handle_ != nullptr) ::dlclose(handle_);
}

void* EngineLibrary::lookUp(const char* name, std::string& problem) const {
    ::dlerror();  // a null export is told apart from a failed look-up only by dlerror
    void* address = ::dlsym(handle_, name);
    if (address == nullptr) {
        problem = path_ + ": no export " + name + ": " + loaderError();
    }
    return address;
}

}  // namespace jov::client::link
