// A number given as text, as command-line options and settings give them: decimal, nothing
// before or after it, within bounds. Integers take no sign where the type has none and no
// "+"; floating values take a fraction and an exponent but neither "nan" nor "inf".
#pragma once

#include <charconv>
#include <cmath>
#include <concepts>
#include <optional>
#include <string_view>
#include <system_error>

namespace jov::text {

template <typename T>
concept DecimalNumber = (std::integral<T> && !std::same_as<T, bool>) || std::floating_point<T>;

template <DecimalNumber Number>
std::optional<Number> readNumber(std::string_view text, Number low, Number high) {
    Number value{};
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    if constexpr (std::floating_point<Number>) {
        if (!std::isfinite(value)) return std::nullopt;
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

// The same into `out`, which keeps its value when the text is refused.
template <DecimalNumber Number>
bool readNumber(std::string_view text, Number low, Number high, Number& out) {
    const auto value = readNumber(text, low, high);
    if (value) out = *value;
    return value.has_value();
}

}  // namespace jov::text
