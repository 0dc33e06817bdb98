// Splitting the configuration file into entries.
#include "server/config_file.h"

#include <map>

namespace jov::server {

namespace {

// Strips spaces, tabs and carriage returns from both ends, so CRLF files and indented lines read
// like plain ones.
std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool validKey(std::string_view key) {
    if (key.empty()) return false;
    for (const char c : key) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

bool hasControl(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Tab and carriage return pass, matching what trim treats as blanks; any other byte below
        // 0x20, and DEL, makes the line an error.
        if ((byte < 0x20 && c != '\t' && c != '\r') || byte == 0x7f) return true;
    }
    return false;
}

}  // namespace

ConfigText splitConfigText(std::string_view text) {
    ConfigText result;
    // Maps each key to the line it first appeared on; the transparent comparator lets it be
    // searched with a string_view without a copy.
    std::map<std::string, int, std::less<>> seen;
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // The last line needs no newline, and a trailing newline ends the loop without counting an
        // extra empty line, so "a=1\nb=2\n" counts two lines.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        const std::string_view line = trim(raw);
        const auto error = [&](const std::string& what) {
            result.errors.push_back("line " + std::to_string(number) + ": " + what);
        };
        if (line.empty() || line.front() == '#') continue;
        if (hasControl(line)) {
            error("a control character");
            continue;
        }
        // Only the first '=' splits, so "url = a=b" gives key "url" and value "a=b"; an empty
        // value is accepted.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            error("expected \"key = value\"");
            continue;
        }
        const std::string_view key = trim(line.substr(0, equals));
        const std::string_view value = trim(line.substr(equals + 1));
        if (!validKey(key)) {
            error(key.empty() ? "a value without a key"
                              : "\"" + std::string(key.substr(0, 40)) + "\" is not a key");
            continue;
        }
        // A duplicate is reported and skipped, so the setting on the first line is the one kept.
        if (const auto first = seen.find(key); first != seen.end()) {
            error(std::string(key) + " is set twice (first on line " +
                  std::to_string(first->second) + ")");
            continue;
        }
        seen.emplace(std::string(key), number);
        result.entries.push_back({std::string(key), std::string(value), number});
    }
    return result;
}

}  // namespace jov::server
