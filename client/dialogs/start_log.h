// The start log "logtest.txt": one dated line "today is %s\r\n" appended at every start of the
// conference window; the file stays open until the program ends.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

#include "client/workspace/prompts.h"

namespace jov::client {

inline constexpr const char* kStartLogFileName = "logtest.txt";

// "today is 2003:03:05:09:07:02\r\n" for 5 March 2003 at 09:07:02 (local time as given).
std::string startLogLine(const std::tm& local);

class StartLog {
  public:
    StartLog() = default;
    ~StartLog();
    StartLog(const StartLog&) = delete;
    StartLog& operator=(const StartLog&) = delete;

    // Opens the file for reading and writing (created when it does not exist yet), without
    // locking it against others. False when it can neither be opened nor created.
    bool open(const std::filesystem::path& file);
    bool isOpen() const { return descriptor_ >= 0; }
    // Appends the line for `local` at the end of the file; false when nothing could be written.
    bool appendStart(const std::tm& local);

  private:
    int descriptor_ = -1;
};

// The local time now.
std::tm localNow();

// The conference window's start-log step: opens the log in `file` (once per run) and appends
// the line for `local`. When the file can be neither opened nor created, the message
// "创建日志文件失败" is shown and the program runs on without the log.
void writeStartLine(StartLog& log, const std::filesystem::path& file, const std::tm& local,
                    Prompts& prompts);

}  // namespace jov::client
