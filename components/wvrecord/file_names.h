// The names of a recording's files: the local date and time the recording began, the part
// number from the second part on, and a counter that keeps an existing file from being
// overwritten. Nothing a member sends goes into a name.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace jov::wvrecord {

// "会议 2026-12-14 20-05-33" for that local time.
std::string recordingStem(const std::tm& localTime);

// "<stem>.mkv", "<stem> 第2段.mkv", ...; with `copy` > 1 " (copy)" before the extension.
std::string recordingFileName(const std::string& stem, int part, int copy);

// Creates the part's file in `folder` under the first name that does not exist yet (created
// exclusively, so a file that appears meanwhile is not taken over either); nothing when the
// folder cannot be written.
std::optional<std::filesystem::path> createPartFile(const std::filesystem::path& folder,
                                                    const std::string& stem, int part);

}  // namespace jov::wvrecord
