// The server's configuration file (/etc/jov/server.conf): "key = value" lines, blank lines
// and lines starting with '#'. This file only splits the text; what each key means and which
// values it takes live with the command-line options (server_options.h), so a setting reads
// the same in both places.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace jov::server {

inline constexpr const char* kDefaultConfigPath = "/etc/jov/server.conf";
// A configuration is a few hundred bytes; anything far larger is not one.
inline constexpr size_t kMaxConfigBytes = 64 * 1024;

struct ConfigEntry {
    std::string key, value;  // both without surrounding blanks
    int line = 0;            // counted from 1
};

struct ConfigText {
    std::vector<ConfigEntry> entries;  // in file order
    std::vector<std::string> errors;   // "line N: what is wrong"
};

// Splits `text` into entries. A line without '=', an empty key, a key that is not made of
// lower-case letters, digits and '_', a key given twice or a control character is an error;
// the other lines are still read, so every mistake is reported at once.
ConfigText splitConfigText(std::string_view text);

}  // namespace jov::server
