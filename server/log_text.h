// Log lines on stderr: one line per event, UTF-8, with the local time in front. Text that came
// from a client is made printable first, so it cannot break or forge a line.
#pragma once

#include <string>
#include <string_view>

namespace jov::server {

// GBK from the wire as UTF-8, control characters replaced by '?', cut at 80 bytes.
std::string printable(std::string_view gbk);

// "2024-05-01 12:00:00 jov-server: <line>\n" on stderr, written at once.
void writeLogLine(const std::string& line);

}  // namespace jov::server
