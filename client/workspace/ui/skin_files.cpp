// The skin files: choice of the skin folder and the names of its bitmaps.
#include "client/workspace/ui/skin_files.h"

#include <algorithm>
#include <system_error>

#include "client/workspace/ui/ini_file.h"
#include "platform/text/gbk.h"

namespace jov::client {
namespace fs = std::filesystem;

// Sorts a copy first, so the fallback does not depend on the order the folders were listed in. An
// exact match wins even for a name beginning with ".". Example: configured "missing" with
// {".hidden", "aqua"} finds no match, and the first name not beginning with "." is "aqua".
std::string chooseSkin(std::string_view configured, std::span<const std::string> subdirectories) {
    std::vector<std::string> names(subdirectories.begin(), subdirectories.end());
    std::sort(names.begin(), names.end());
    if (std::find(names.begin(), names.end(), configured) != names.end()) {
        return std::string(configured);
    }
    const auto visible = std::find_if(
        names.begin(), names.end(), [](const std::string& name) { return !name.starts_with('.'); });
    return visible != names.end() ? *visible : std::string();
}

// Any error ends the loop quietly: a folder that cannot be opened gives an empty list, and an
// error while stepping keeps the names found so far. An entry whose type cannot be read counts as
// not a folder, because is_directory with an error code then returns false.
std::vector<std::string> listSubdirectories(const fs::path& directory) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            names.push_back(it->path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each lookup loads its ini file again. A missing file or key gives kMissingSkinValue, which is
// then converted from GBK like any value that was found.
SkinFiles readSkinFiles(const fs::path& skinsDirectory) {
    const auto read = [](const fs::path& path, std::string_view section, std::string_view key) {
        const std::optional<IniFile> file = IniFile::load(path);
        return text::gbkToUtf8(file ? file->value(section, key, kMissingSkinValue)
                                    : std::string(kMissingSkinValue));
    };
    SkinFiles files;
    const std::string configured = read(skinsDirectory / "skinx.ini", "skin", "skin");
    const std::vector<std::string> skins = listSubdirectories(skinsDirectory);
    files.skinName = chooseSkin(configured, skins);

    // With no skin chosen nothing is loaded, so every bitmap name reads as kMissingSkinValue.
    const std::optional<IniFile> skinIni =
        files.skinName.empty() ? std::nullopt
                               : IniFile::load(skinsDirectory / files.skinName / "skin.ini");
    const auto bitmap = [&](std::string_view key) {
        return text::gbkToUtf8(skinIni ? skinIni->value("bmp", key, kMissingSkinValue)
                                       : std::string(kMissingSkinValue));
    };
    // This is aggregate initialisation, so the order must follow the members of SkinBitmaps:
    // ground, button, slider1, slider2, arrow.
    files.bitmaps = {bitmap("groundbmp"), bitmap("button"), bitmap("slider1"), bitmap("slider2"),
                     bitmap("arrow")};
    return files;
}

std::vector<fs::path> skinsDirectoryCandidates(const fs::path& programDirectory,
                                               std::span<const fs::path> dataDirectories) {
    // "/usr/bin/" names the same folder as "/usr/bin".
    const fs::path program =
        programDirectory.has_filename() ? programDirectory : programDirectory.parent_path();
    // Example: "/usr/bin/" becomes "/usr/bin", giving "/usr/bin/skins" and "/usr/share/jov/skins".
    // Kept as "/usr/bin/", its parent_path would be "/usr/bin", and the second candidate would
    // become "/usr/bin/share/jov/skins".
    std::vector<fs::path> candidates{program / "skins",
                                     program.parent_path() / "share" / "jov" / "skins"};
    for (const fs::path& data : dataDirectories) {
        candidates.push_back(data / "jov" / "skins");
    }
    return candidates;
}

std::optional<fs::path> findSkinsDirectory(const fs::path& programDirectory,
                                           std::span<const fs::path> dataDirectories) {
    for (const fs::path& candidate : skinsDirectoryCandidates(programDirectory, dataDirectories)) {
        // The error code keeps is_directory from throwing, so a candidate whose status cannot be
        // read counts as absent and the search goes on.
        std::error_code error;
        if (fs::is_directory(candidate, error)) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace jov::client
