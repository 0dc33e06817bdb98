// The system clock in local time.
#include "server/clock.h"

#include <ctime>

namespace jov::server {

namespace {

// strftime returns 0, and so an empty string, when the text would not fit; "%Y-%m-%d" needs 10
// bytes and "%H:%M:%S" 8.
std::string formatLocalNow(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

}  // namespace

SteadyTime SystemClock::now() const {
    // Monotonic, so time-outs do not jump when the wall clock is set.
    return std::chrono::steady_clock::now();
}

std::string SystemClock::date() const {
    return formatLocalNow("%Y-%m-%d");
}

std::string SystemClock::time() const {
    return formatLocalNow("%H:%M:%S");
}

}  // namespace jov::server
