// INI profile reading: one pass over the lines, no interpretation beyond sections and keys.
#include "client/workspace/ui/ini_file.h"

#include <algorithm>
#include <fstream>

#include "platform/text/fields.h"

namespace jov::client {
namespace {

// Newlines are not in the set because lines are already split at '\n', so what this removes at a
// line's end is the '\r' of CRLF text.
std::string_view trimBlanks(std::string_view s) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!s.empty() && blank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && blank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Only ASCII letters fold; every other byte, such as a GBK byte, must match exactly, so "Skin"
// equals "skin" but names that differ in any non-ASCII byte never match.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

// A value in matching quotes loses them.
std::string_view unquote(std::string_view value) {
    // Both ends must hold the same quote mark, so a value like 'x" keeps both marks; blanks inside
    // the quotes survive, since trimming runs before this.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace

IniFile IniFile::parse(std::string_view bytes) {
    IniFile file;
    // Three leading marker bytes are dropped when present, so a header on the first line still
    // starts with its bracket.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    std::string section;
    bool inSection = false;
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        std::string_view line = trimBlanks(bytes.substr(0, end));
        // The last line needs no newline: npos consumes the rest of the bytes and ends the loop.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);

        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // A header without ']' turns inSection off, so its keys are skipped until the next
            // well-formed header; "[]" gives the empty section name.
            inSection = close != std::string_view::npos;
            if (inSection) {
                section = std::string(trimBlanks(line.substr(1, close - 1)));
            }
            continue;
        }
        const size_t equals = line.find('=');
        // Entries before the first header, and lines without '=', are dropped.
        if (!inSection || equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = trimBlanks(line.substr(0, equals));
        const std::string_view value = unquote(trimBlanks(line.substr(equals + 1)));
        if (key.empty()) {
            continue;
        }
        // Duplicates are all kept in file order, and value() returns the first of them.
        file.entries_.push_back(
            {section, std::string(key), std::string(text::cutToBytes(value, kMaxValueBytes))});
    }
    return file;
}

std::optional<IniFile> IniFile::load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes;
    char chunk[4096];
    // Reading stops once the limit is reached, so up to one chunk beyond it may be read before the
    // cut below.
    while (bytes.size() < kMaxFileBytes &&
           in.read(chunk, static_cast<std::streamsize>(sizeof chunk)).gcount() > 0) {
        bytes.append(chunk, static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) {
        return std::nullopt;  // a folder, or a read error
    }
    bytes.resize(std::min(bytes.size(), kMaxFileBytes));
    return parse(bytes);
}

std::string IniFile::value(std::string_view section, std::string_view key,
                           std::string_view fallback) const {
    // A linear search: the first entry whose section and key both match, case folded, wins.
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return sameName(entry.section, section) && sameName(entry.key, key);
    });
    return found != entries_.end() ? found->value : std::string(fallback);
}

}  // namespace jov::client
