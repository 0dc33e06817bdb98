// An optional outside library: opened when present, its functions looked up by name, its
// handle released when the object goes. The engine works the same without it.
#pragma once

#include <string>

namespace jov::video {

class OutsideLibrary {
  public:
    OutsideLibrary() = default;  // none
    // Opens `file`: a path, or a bare name for the loader's usual search. An empty name, or a
    // file that is not there, leaves the object empty; a file that is there but cannot be
    // loaded does too, with a log line.
    explicit OutsideLibrary(const std::string& file);
    ~OutsideLibrary();
    OutsideLibrary(OutsideLibrary&& other) noexcept;
    OutsideLibrary& operator=(OutsideLibrary&& other) noexcept;
    OutsideLibrary(const OutsideLibrary&) = delete;
    OutsideLibrary& operator=(const OutsideLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }

    // The function of that name, of the caller's type; null when the library or the name is
    // missing.
    template <typename Function>
    Function find(const char* name) const {
        return reinterpret_cast<Function>(address(name));
    }

  private:
    void* address(const char* name) const;
    void* handle_ = nullptr;
};

// Where the engine looks for an outside library: beside the engine's own file when it is
// there, else the bare name for the usual search (the engine carries RUNPATH $ORIGIN, but a
// sanitizer's dlopen searches with its own, so the engine's folder is asked for explicitly).
std::string besideEngine(const std::string& fileName);

}  // namespace jov::video
