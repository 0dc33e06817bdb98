// dlopen and dlsym behind OutsideLibrary.
#include "outside_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <utility>

#include "platform/log/log.h"

namespace jov::video {

OutsideLibrary::OutsideLibrary(const std::string& file) {
    if (file.empty()) return;
    // RTLD_LOCAL: several libraries export the same names. RTLD_NODELETE: what an outside
    // library brings along (a toolkit, a sound server's client) is not always made to be
    // unloaded; the handle is still released, the code stays mapped to the end.
    handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    const bool isPath = file.find('/') != std::string::npos;
    if (!handle_ && isPath && ::access(file.c_str(), F_OK) == 0) {
        const char* reason = ::dlerror();
        logging::writef(logging::Level::warning, "wvvideo: cannot load %s: %s", file.c_str(),
                        reason ? reason : "no reason given");
    }
}

OutsideLibrary::~OutsideLibrary() {
    if (handle_) ::dlclose(handle_);
}

OutsideLibrary::OutsideLibrary(OutsideLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

OutsideLibrary& OutsideLibrary::operator=(OutsideLibrary&& other) noexcept {
    if (this != &other) {
        if (handle_) ::dlclose(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void* OutsideLibrary::address(const char* name) const {
    return handle_ ? ::dlsym(handle_, name) : nullptr;
}

std::string besideEngine(const std::string& fileName) {
    Dl_info info{};
    static const int anchor = 0;
    if (::dladdr(&anchor, &info) != 0 && info.dli_fname) {
        const std::string own = info.dli_fname;
        const auto slash = own.rfind('/');
        if (slash != std::string::npos) {
            const std::string beside = own.substr(0, slash + 1) + fileName;
            if (::access(beside.c_str(), F_OK) == 0) return beside;
        }
    }
    return fileName;
}

}  // namespace jov::video
