// The protocol's text fields: widths and limits count bytes (a GBK character takes two), values
// longer than their width are never cut, and IDs are compared without their padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace jov::text {

// "%<width>s": right-justified, padded on the left with spaces; a longer value is kept whole.
std::string rightJustify(std::string_view value, size_t width);

// "%-<width>s": left-justified, padded on the right with spaces; a longer value is kept whole.
std::string leftJustify(std::string_view value, size_t width);

// "%<width>d".
std::string formatNumber(long long value, size_t width);

// printf into a std::string. The protocol's formats count bytes exactly as printf does.
std::string formatPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The longest prefix of `gbk` of at most `maxBytes` bytes that does not end inside a
// double-byte character.
std::string_view cutToBytes(std::string_view gbk, size_t maxBytes);

std::string_view trimLeadingSpaces(std::string_view s);
std::string_view trimTrailingSpaces(std::string_view s);
std::string_view trimSpaces(std::string_view s);

// IDs as the protocol compares them: leading spaces removed on both sides.
bool sameId(std::string_view a, std::string_view b);
// The stricter form some comparisons use: spaces removed at both ends.
bool sameIdTrimmed(std::string_view a, std::string_view b);

// A plain decimal conversion as the protocol's readers do it: skips leading white space, takes
// an optional sign and the digits that follow, stops at anything else; a non-number reads as 0.
// Values beyond the 32-bit range saturate.
int32_t parseDecimal(std::string_view s);

// A user ID as the engines take it: the same conversion as an unsigned number.
uint32_t parseUserId(std::string_view s);

}  // namespace jov::text
