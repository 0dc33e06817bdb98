// The window client's folders.
#include "client/session/ui/app_paths.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include "client/workspace/ui/skin_files.h"

namespace jov::client {

namespace {

// toStdString gives UTF-8 bytes, and the path is built from those bytes.
std::filesystem::path pathOf(const QString& text) {
    return std::filesystem::path(text.toStdString());
}

// Keeps the order QStandardPaths returns, so findInstalledFile tries the first data folder first.
std::vector<std::filesystem::path> systemDataDirectories() {
    std::vector<std::filesystem::path> directories;
    for (const QString& d :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        directories.push_back(pathOf(d));
    }
    return directories;
}

}  // namespace

// The data folder is the writable generic data location plus "jov". The runtime folder falls back
// to the temporary location when no runtime location is given. Skins and the help page are
// searched for in the program folder and then the system data folders, and either may stay empty.
AppPaths AppPaths::standard() {
    AppPaths paths;
    paths.programDirectory = pathOf(QCoreApplication::applicationDirPath());
    paths.dataDirectory =
        pathOf(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) / "jov";
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    paths.runtimeDirectory = pathOf(runtime);
    const std::vector<std::filesystem::path> data = systemDataDirectories();
    paths.skinsDirectory = findSkinsDirectory(paths.programDirectory, data);
    paths.helpFile = findInstalledFile(paths.programDirectory, data, kHelpPage);
    return paths;
}

void createWorkingDirectories(const AppPaths& paths) {
    // Errors go into ignored, so create_directories does not throw.
    std::error_code ignored;
    std::filesystem::create_directories(paths.messageBoardDirectory(), ignored);
    std::filesystem::create_directories(paths.meetingLogDirectory(), ignored);
}

std::optional<std::filesystem::path> findInstalledFile(
    const std::filesystem::path& programDirectory,
    std::span<const std::filesystem::path> dataDirectories, const std::filesystem::path& relative) {
    // The order sets priority: the program folder comes before ../share/jov, which comes before
    // every data folder.
    std::vector<std::filesystem::path> candidates = {
        programDirectory / relative, programDirectory / ".." / "share" / "jov" / relative};
    for (const auto& data : dataDirectories) candidates.push_back(data / "jov" / relative);
    for (const auto& candidate : candidates) {
        std::error_code error;
        // The error_code form does not throw, so a candidate that cannot be checked counts as
        // absent. lexically_normal drops the "..", so bin/../share/jov/help/jov.html becomes
        // share/jov/help/jov.html.
        if (std::filesystem::is_regular_file(candidate, error)) {
            return candidate.lexically_normal();
        }
    }
    return std::nullopt;
}

}  // namespace jov::client
