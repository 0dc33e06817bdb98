// Where the window client keeps and finds its files: the writable working folders (message
// board "log", meeting log "meetlog", the start log) in the user's data folder, the instance
// lock in the runtime folder, and the read-only skins and help page of the installation.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace jov::client {

struct AppPaths {
    std::filesystem::path programDirectory;
    std::filesystem::path dataDirectory;     // writable: $XDG_DATA_HOME/jov
    std::filesystem::path runtimeDirectory;  // the single-instance lock
    std::optional<std::filesystem::path> skinsDirectory;
    std::optional<std::filesystem::path> helpFile;

    std::filesystem::path messageBoardDirectory() const { return dataDirectory / "log"; }
    std::filesystem::path meetingLogDirectory() const { return dataDirectory / "meetlog"; }
    std::filesystem::path startLogFile() const { return dataDirectory / "logtest.txt"; }
    std::filesystem::path instanceLockFile() const {
        return runtimeDirectory / "jov-single-instance.lock";
    }

    // The user's and the installation's folders as the desktop's standards name them.
    static AppPaths standard();
};

// Creates the message-board and meeting-log folders (and the data folder above them). A folder
// that exists is fine; a failure is not reported: the files in it report their own.
void createWorkingDirectories(const AppPaths& paths);

// The first of <program dir>/<relative>, <program dir>/../share/jov/<relative> and
// <data dir>/jov/<relative> for each of `dataDirectories` that exists.
std::optional<std::filesystem::path> findInstalledFile(
    const std::filesystem::path& programDirectory,
    std::span<const std::filesystem::path> dataDirectories, const std::filesystem::path& relative);

// The HTML help page's place relative to the data folders.
inline const std::filesystem::path kHelpPage = std::filesystem::path("help") / "jov.html";

}  // namespace jov::client
