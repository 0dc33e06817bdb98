// The skin files: "skins/skinx.ini" names the chosen skin, each skin's "skin.ini" names its
// bitmaps. Finding the skins folder, choosing the skin and reading the names; no drawing.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jov::client {

// What a missing key reads as; it is passed on, and the painter treats it as no file.
inline constexpr std::string_view kMissingSkinValue = "error";

// The bitmap file names of one skin (UTF-8; the files hold them in GBK).
struct SkinBitmaps {
    std::string ground, button, slider1, slider2, arrow;
    bool operator==(const SkinBitmaps&) const = default;
};

struct SkinFiles {
    std::string skinName;  // empty when the skins folder holds no skin at all
    SkinBitmaps bitmaps;
};

// The skin to use: the configured name when it is one of `subdirectories`, otherwise the first
// of them in name order that does not begin with "."; empty when there is none.
std::string chooseSkin(std::string_view configured, std::span<const std::string> subdirectories);

// The folder names inside `directory` (UTF-8), in name order; empty when it cannot be read.
std::vector<std::string> listSubdirectories(const std::filesystem::path& directory);

// Reads skinx.ini and the chosen skin's skin.ini in `skinsDirectory`. Missing files and keys
// read as "error".
SkinFiles readSkinFiles(const std::filesystem::path& skinsDirectory);

// Where the skins folder may be, in the order looked at: beside the program, in the share
// folder of the program's prefix (also how the build tree is laid out), then in each data
// directory (such as the XDG data directories) under "jov".
std::vector<std::filesystem::path> skinsDirectoryCandidates(
    const std::filesystem::path& programDirectory,
    std::span<const std::filesystem::path> dataDirectories);

// The first candidate that is a folder.
std::optional<std::filesystem::path> findSkinsDirectory(
    const std::filesystem::path& programDirectory,
    std::span<const std::filesystem::path> dataDirectories);

}  // namespace jov::client
