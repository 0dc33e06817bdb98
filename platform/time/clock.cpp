// The system clock in local time.
#include "platform/time/clock.h"

#include <ctime>

namespace jov {

std::string localTimeText(std::time_t moment, const char* format) {
    std::tm local{};
    // localtime_r fills the caller's std::tm instead of shared static storage, so calls from
    // several threads do not overwrite each other.
    localtime_r(&moment, &local);
    char text[64];
    // strftime returns 0 when the text would not fit in 64 bytes, which yields an empty string.
    const size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

SteadyTime SystemClock::now() const {
    return std::chrono::steady_clock::now();
}

std::string SystemClock::date() const {
    return localTimeText(std::time(nullptr), "%Y-%m-%d");
}

std::string SystemClock::time() const {
    return localTimeText(std::time(nullptr), "%H:%M:%S");
}

}  // namespace jov
