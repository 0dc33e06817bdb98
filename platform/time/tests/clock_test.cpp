// The system clock: monotonic now, and the local date and time in the protocol's forms.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/time/clock.h"

namespace jov {
namespace {

// Whether `text` has the form of `pattern`, where 'd' stands for any digit.
bool hasForm(std::string_view text, std::string_view pattern) {
    if (text.size() != pattern.size()) return false;
    for (size_t k = 0; k < text.size(); ++k) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[k])) != 0;
        if (pattern[k] == 'd' ? !digit : text[k] != pattern[k]) return false;
    }
    return true;
}

TEST(SystemClock, NowNeverGoesBack) {
    SystemClock clock;
    const SteadyTime first = clock.now();
    const SteadyTime second = clock.now();
    EXPECT_LE(first, second);
}

TEST(SystemClock, DateAndTimeHaveTheirFixedForms) {
    SystemClock clock;
    const Clock& asInterface = clock;
    EXPECT_TRUE(hasForm(asInterface.date(), "dddd-dd-dd")) << asInterface.date();
    EXPECT_TRUE(hasForm(asInterface.time(), "dd:dd:dd")) << asInterface.time();
}

TEST(LocalTimeText, FormatsInTheLocalZone) {
    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const std::time_t moment = 1714566896;  // 2024-05-01 12:34:56 UTC
    EXPECT_EQ(localTimeText(moment, "%Y-%m-%d"), "2024-05-01");
    EXPECT_EQ(localTimeText(moment, "%H:%M:%S"), "12:34:56");
    ::setenv("TZ", "Asia/Shanghai", 1);  // UTC+8 (a missing zone file means UTC: skip)
    ::tzset();
    if (localTimeText(moment, "%Z") == "CST") {
        EXPECT_EQ(localTimeText(moment, "%H:%M:%S"), "20:34:56");
    }
    if (saved) {
        ::setenv("TZ", previous.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

}  // namespace
}  // namespace jov
