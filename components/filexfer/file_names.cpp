// The name sanitiser and the unique-name picker.
#include "file_names.h"

#include <cstdint>
#include <vector>

namespace jov::filexfer {

namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one UTF-8 character at `at`; kInvalid (one byte consumed) for a malformed one.
char32_t decodeOne(std::string_view s, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t lead = byte(at);
    size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        ++at;
        return kInvalid;
    }
    if (s.size() - at < length) {
        ++at;
        return kInvalid;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return kInvalid;
        }
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++at;
        return kInvalid;
    }
    at += length;
    return value;
}

void encodeOne(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);  // direction overrides
}

// Cuts UTF-8 text to at most `limit` bytes at a character boundary.
std::string cutAt(std::string_view text, size_t limit) {
    if (text.size() <= limit) return std::string(text);
    size_t end = limit;
    while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

// Where the extension starts ('.' position), or npos when there is none worth keeping.
size_t extensionStart(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string_view::npos;
    return dot;
}

}  // namespace

std::string safeFileName(std::string_view peerName) {
    std::vector<char32_t> chars;
    for (size_t at = 0; at < peerName.size();) {
        const char32_t c = decodeOne(peerName, at);
        if (c == kInvalid || c == '/' || c == '\\') {
            chars.push_back('_');
        } else if (!isControl(c)) {
            chars.push_back(c);
        }
    }
    // Dots and spaces at either end go first: hidden files, and names some systems mangle.
    while (!chars.empty() && (chars.front() == '.' || chars.front() == ' '))
        chars.erase(chars.begin());
    while (!chars.empty() && (chars.back() == '.' || chars.back() == ' ')) chars.pop_back();
    std::string name;
    for (size_t i = 0; i < chars.size(); ++i) {
        // ".." can climb a folder wherever a name is ever joined to one; it never survives.
        if (chars[i] == '.' && i + 1 < chars.size() && chars[i + 1] == '.') {
            name += '_';
            ++i;
        } else {
            encodeOne(chars[i], name);
        }
    }
    if (name.size() > kMaxSavedNameBytes) {
        const size_t dot = extensionStart(name);
        const size_t extensionBytes = dot == std::string::npos ? 0 : name.size() - dot;
        if (extensionBytes > 0 && extensionBytes <= 16) {
            name =
                cutAt(name.substr(0, dot), kMaxSavedNameBytes - extensionBytes) + name.substr(dot);
        } else {
            name = cutAt(name, kMaxSavedNameBytes);
        }
    }
    // A cut can leave a dot or space at the end.
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (name.empty()) return std::string(kFallbackName);
    return name;
}

std::string uniqueFileName(std::string_view name,
                           const std::function<bool(const std::string&)>& taken) {
    std::string candidate(name);
    if (!taken(candidate)) return candidate;
    const size_t dot = extensionStart(name);
    const std::string_view stem = name.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot);
    for (unsigned number = 1;; ++number) {
        candidate =
            std::string(stem) + " (" + std::to_string(number) + ")" + std::string(extension);
        if (!taken(candidate)) return candidate;
    }
}

}  // namespace jov::filexfer
