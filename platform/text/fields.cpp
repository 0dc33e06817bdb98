// Field formatting and comparison rules of the text protocol.
#include "platform/text/fields.h"

#include <cstdarg>
#include <cstdio>
#include <limits>

#include "platform/text/gbk.h"

namespace jov::text {

// Only shorter values get padding: "abc" at width 5 becomes "  abc", while "abcdef" at width 3
// stays "abcdef".
std::string rightJustify(std::string_view value, size_t width) {
    std::string out;
    if (value.size() < width) out.assign(width - value.size(), ' ');
    out.append(value);
    return out;
}

std::string leftJustify(std::string_view value, size_t width) {
    std::string out(value);
    if (value.size() < width) out.append(width - value.size(), ' ');
    return out;
}

std::string formatNumber(long long value, size_t width) {
    return rightJustify(std::to_string(value), width);
}

// The first vsnprintf with a null buffer only measures; va_copy is needed because that call
// consumes args. The buffer gets n+1 bytes for the terminating NUL that vsnprintf writes and is
// then shrunk to n. An empty output or an encoding error yields an empty string.
std::string formatPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<size_t>(n));
    }
    va_end(again);
    return out;
}

// A lead byte followed by another byte counts as two, and a lead byte at the very end as one; for
// "A" plus a two-byte character and maxBytes 2, end stops at 1 because 1+2 exceeds 2.
std::string_view cutToBytes(std::string_view gbk, size_t maxBytes) {
    size_t end = 0;
    while (end < gbk.size()) {
        size_t step =
            isGbkLeadByte(static_cast<unsigned char>(gbk[end])) && end + 1 < gbk.size() ? 2 : 1;
        if (end + step > maxBytes) break;
        end += step;
    }
    return gbk.substr(0, end);
}

std::string_view trimLeadingSpaces(std::string_view s) {
    // A string of only spaces yields an empty view.
    size_t i = s.find_first_not_of(' ');
    return i == std::string_view::npos ? std::string_view{} : s.substr(i);
}

std::string_view trimTrailingSpaces(std::string_view s) {
    size_t i = s.find_last_not_of(' ');
    return i == std::string_view::npos ? std::string_view{} : s.substr(0, i + 1);
}

std::string_view trimSpaces(std::string_view s) {
    return trimTrailingSpaces(trimLeadingSpaces(s));
}

// Trailing spaces still matter here: " 12" matches "12", but "12 " does not.
bool sameId(std::string_view a, std::string_view b) {
    return trimLeadingSpaces(a) == trimLeadingSpaces(b);
}

bool sameIdTrimmed(std::string_view a, std::string_view b) {
    return trimSpaces(a) == trimSpaces(b);
}

namespace {

// Reads like strtol: white space, sign, digits. Returns the magnitude clamped to `limit`.
template <typename Result>
Result parseClamped(std::string_view s, long long low, long long high) {
    size_t i = 0;
    // Only the space and the characters from tab to carriage return count as white space.
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < s.size() && isSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        // Once value exceeds high no more digits are added, so it stays below high*10+9 and cannot
        // overflow long long for 32-bit bounds; "99999999999" ends clamped to high.
        if (value <= high) value = value * 10 + (s[i] - '0');
    }
    if (negative) value = -value;
    if (value < low) value = low;
    if (value > high) value = high;
    return static_cast<Result>(value);
}

}  // namespace

// "-2147483649" stops growing after ten digits, is negated below the minimum and clamps to
// INT32_MIN.
int32_t parseDecimal(std::string_view s) {
    return parseClamped<int32_t>(s, std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int32_t>::max());
}

// Since low is 0, any negative number reads as 0: "-7" gives 0.
uint32_t parseUserId(std::string_view s) {
    return parseClamped<uint32_t>(s, 0, std::numeric_limits<uint32_t>::max());
}

}  // namespace jov::text
