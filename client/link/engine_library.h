// One engine or component library opened with dlopen(RTLD_NOW | RTLD_LOCAL) and closed when the
// object goes; its exports are looked up by their exact names into a binding's own table.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jov::client::link {

// Where a binding tells why it could not load its library (it then uses its null form).
using ProblemReport = std::function<void(const std::string& problem)>;

// The paths to try for a library, in order: the build's or the install's lib folder beside the
// program's folder (and the install's own library folder when it is not "lib"), the program's
// folder itself, then the plain name for the usual search. A name with a slash is a path and
// is taken as it is. The program's folder is asked for explicitly because a sanitizer's dlopen
// does not honour the program's RUNPATH.
std::vector<std::string> libraryCandidates(std::string_view fileName,
                                           std::string_view programDirectory);

// The folder of the running program (from /proc/self/exe); empty when it cannot be read.
std::string programDirectory();

// Whether closing the last handle unloads the library.
enum class Unloading {
    OnLastClose,
    // The library stays mapped (RTLD_NODELETE) and its objects live until the program ends.
    // The engines are opened so: the libraries they bring along are not all made to be
    // unloaded (JACK, under PortAudio, allocates when loaded and frees nothing when unloaded,
    // which the leak checker rightly reports), and a program uses its engines to its end.
    Never,
};

class EngineLibrary {
  public:
    // Opens the first candidate that exists as a file (or, when none does, the plain name).
    // Nothing when it cannot be opened; `problem` then names the library, the path tried and
    // the loader's reason.
    static std::optional<EngineLibrary> open(std::string_view fileName, std::string& problem,
                                             Unloading unloading = Unloading::OnLastClose);
    // The same with the program's folder given (tests).
    static std::optional<EngineLibrary> open(std::string_view fileName,
                                             std::string_view programDirectory,
                                             std::string& problem,
                                             Unloading unloading = Unloading::OnLastClose);

    EngineLibrary(EngineLibrary&& other) noexcept;
    EngineLibrary& operator=(EngineLibrary&& other) noexcept;
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;
    ~EngineLibrary();

    // The path the library was opened from.
    const std::string& path() const { return path_; }

    // Looks the export up into `slot` (a function pointer of the export's type); false, with
    // `problem` naming the library and the export, when it is missing.
    template <typename FunctionPointer>
    bool bind(FunctionPointer& slot, const char* name, std::string& problem) const {
        slot = reinterpret_cast<FunctionPointer>(lookUp(name, problem));
        return slot != nullptr;
    }

  private:
    EngineLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    void* lookUp(const char* name, std::string& problem) const;

    void* handle_ = nullptr;
    std::string path_;
};

}  // namespace jov::client::link
