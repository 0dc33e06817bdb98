// The XDG data directory.
#include "server/data_location.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace jov::server {

std::string defaultDatabasePath(const std::string& file) {
    namespace fs = std::filesystem;
    fs::path base;
    // XDG_DATA_HOME counts only when it is an absolute path; a relative or empty value falls back
    // to HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        base = fs::path(home) / ".local" / "share";
    } else {
        throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set: give --db PATH");
    }
    const fs::path directory = base / "jov";
    if (!fs::exists(directory)) {
        fs::create_directories(directory);
        // Only a directory made here is limited to its owner (0700); an existing one keeps its
        // permissions, and parents made along the way get the default ones.
        fs::permissions(directory, fs::perms::owner_all, fs::perm_options::replace);
    }
    return (directory / file).string();
}

}  // namespace jov::server
