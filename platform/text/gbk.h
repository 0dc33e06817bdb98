// GBK <-> UTF-8 conversion. Text stays GBK inside the system (wire, files, field widths); it
// is converted only where it meets the screen or a UTF-8 console.
#pragma once

#include <string>
#include <string_view>

namespace jov::text {

// Bytes that are not valid GBK become U+FFFD; the rest of the text is kept.
std::string gbkToUtf8(std::string_view gbk);

// Characters that GBK cannot represent become '?'; invalid UTF-8 bytes too.
std::string utf8ToGbk(std::string_view utf8);

// True when the byte at the start of a GBK character begins a double-byte character.
constexpr bool isGbkLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

}  // namespace jov::text
