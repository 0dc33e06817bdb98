// Log lines on stderr: one line per event, UTF-8. Text that came from a client is made
// printable first, so it cannot break or forge a line. Under systemd (JOURNAL_STREAM set,
// stderr connected to the journal) each line starts with its syslog priority "<N>" and
// leaves the time stamp to the journal; elsewhere it starts with the local time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace jov::server {

enum class LogLevel { Error, Warning, Info, Debug };

// "error", "warning", "info" or "debug".
std::optional<LogLevel> logLevelFrom(std::string_view name);
const char* logLevelName(LogLevel level);

// Lines less important than `level` are not written (Info at start). Any thread.
void setLogLevel(LogLevel level);
LogLevel logLevel();

// GBK from the wire as UTF-8, control characters replaced by '?', cut at 80 bytes.
std::string printable(std::string_view gbk);

// The line as it goes out: "<6>jov-server: <line>\n" for the journal, otherwise
// "2024-05-01 12:00:00 jov-server: <line>\n" (warnings and errors say so after the name).
std::string formatLogLine(LogLevel level, const std::string& line, bool forJournal);

// Writes the line on stderr at once, when `level` is enabled.
void writeLogLine(LogLevel level, const std::string& line);
inline void writeLogLine(const std::string& line) {
    writeLogLine(LogLevel::Info, line);
}

}  // namespace jov::server
