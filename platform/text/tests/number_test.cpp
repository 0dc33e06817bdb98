// Reading bounded decimal numbers: bounds, signs, junk, overflow and floating values.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/text/number.h"

namespace jov::text {
namespace {

template <typename Number>
struct Case {
    const char* text;
    std::optional<Number> expected;  // nothing: refused
};

// Checks both forms of readNumber on one case. The returning form must give the expected value or
// nothing. The out-parameter form must report success and write only on success. The target starts
// at 42, so a refused text has to leave 42 behind.
template <typename Number>
void check(const Case<Number>& c, Number low, Number high) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(readNumber<Number>(c.text, low, high), c.expected);
    Number out = 42;
    EXPECT_EQ(readNumber<Number>(c.text, low, high, out), c.expected.has_value());
    EXPECT_EQ(out, c.expected.value_or(42)) << "a refused text leaves the target alone";
}

TEST(ReadNumber, PortNumbers) {
    // For uint16_t only bare decimal digits pass, and leading zeros are allowed ("00080" gives
    // 80). A sign (even on zero), a space at either end, hex, a decimal point and an exponent are
    // all refused.
    const Case<uint16_t> cases[] = {
        {"0", 0},      {"65535", 65535}, {"7000", 7000},
        {"00080", 80}, {"65536", {}},    {"99999999999", {}},
        {"-1", {}},    {"-0", {}},       {"+7000", {}},
        {"", {}},      {" 7000", {}},    {"7000 ", {}},
        {"70a0", {}},  {"0x1F", {}},     {"7000.0", {}},
        {"1e3", {}},   {"seven", {}},
    };
    for (const auto& c : cases) check<uint16_t>(c, 0, 65535);
}

TEST(ReadNumber, BoundsAreInclusiveAndBothEnforced) {
    const Case<int> cases[] = {
        {"1", 1}, {"86400", 86400}, {"0", {}}, {"86401", {}}, {"-5", {}}, {"-2147483649", {}},
    };
    for (const auto& c : cases) check<int>(c, 1, 86400);
    // With a negative low bound, "-0" is accepted as 0, where the unsigned port case refuses it.
    const Case<int> negative[] = {{"-10", -10}, {"-11", {}}, {"-0", 0}, {"10", 10}, {"11", {}}};
    for (const auto& c : negative) check<int>(c, -10, 10);
}

TEST(ReadNumber, UserIdsAndOverflow) {
    const Case<int64_t> cases[] = {
        {"10001", 10001},
        {"99999999", 99999999},
        {"100000000", {}},
        {"9223372036854775807", {}},  // fits the type, not the bounds
        {"9223372036854775808", {}},  // does not fit the type
        {"99999999999999999999999", {}},
    };
    for (const auto& c : cases) check<int64_t>(c, 1, 99999999);
    // The text refused above is accepted once the high bound is the type's maximum, so the earlier
    // refusal came from the bound alone.
    EXPECT_EQ(readNumber<int64_t>("9223372036854775807", 0, std::numeric_limits<int64_t>::max()),
              std::numeric_limits<int64_t>::max());
}

TEST(ReadNumber, SecondsAsFloatingValues) {
    // For double, ".5", "3." and an exponent are read ("1e2" gives 100). A sign, NaN, infinity and
    // "1e999", which lies beyond double's range, are refused.
    const Case<double> cases[] = {
        {"0", 0.0},     {"2.5", 2.5},    {"86400", 86400.0}, {".5", 0.5},  {"3.", 3.0},
        {"1e2", 100.0}, {"86400.5", {}}, {"-0.5", {}},       {"+1", {}},   {"", {}},
        {"1.5s", {}},   {"1,5", {}},     {"nan", {}},        {"NaN", {}},  {"inf", {}},
        {"-inf", {}},   {"1e999", {}},   {" 1", {}},         {"0x10", {}},
    };
    for (const auto& c : cases) check<double>(c, 0.0, 86400.0);
}

TEST(ReadNumber, ScaleFactors) {
    const Case<double> cases[] = {
        {"0.001", 0.001}, {"100", 100.0}, {"0.2", 0.2}, {"0.0009", {}}, {"100.01", {}}, {"0", {}},
    };
    // The low bound 0.001 is inclusive, so "0.001" passes while "0.0009" and "0" fall below it.
    for (const auto& c : cases) check<double>(c, 0.001, 100.0);
}

}  // namespace
}  // namespace jov::text
