// Recording file names.
#include "file_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace jov::wvrecord {

std::string recordingStem(const std::tm& localTime) {
    char text[96];  // room for any int fields, which keeps the compiler's check quiet
    // tm_year counts years since 1900 and tm_mon months from 0, hence the +1900 and +1.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d-%02d-%02d", localTime.tm_year + 1900,
                  localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min,
                  localTime.tm_sec);
    return std::string("会议 ") + text;
}

std::string recordingFileName(const std::string& stem, int part, int copy) {
    std::string name = stem;
    // Part 1 gets no suffix; part 3 with copy 2 gives "<stem> 第3段 (2).mkv".
    if (part > 1) name += " 第" + std::to_string(part) + "段";
    if (copy > 1) name += " (" + std::to_string(copy) + ")";
    return name + ".mkv";
}

std::optional<std::filesystem::path> createPartFile(const std::filesystem::path& folder,
                                                    const std::string& stem, int part) {
    // The search is bounded: once 1000 names are taken, the part cannot be created.
    constexpr int kMaxCopies = 1000;
    for (int copy = 1; copy <= kMaxCopies; ++copy) {
        const auto path = folder / recordingFileName(stem, part, copy);
        // O_EXCL makes the existence check and the creation one step, so a file that appears
        // between tries is never opened over; the empty file is closed and its path is returned.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Any error other than "already exists" ends the search, since another name in the same
        // folder would not help.
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace jov::wvrecord
