// The local clock.
#include "client/workspace/clock.h"

#include <ctime>

namespace jov::client {

namespace {

// Reads the wall clock once and formats it in local time with strftime. Both formats used here fit
// the 32-byte zeroed buffer: 10 bytes for the date and 8 for the time.
std::string nowAs(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, format, &local);
    return text;
}

}  // namespace

// The date and the time are read in separate calls, so near midnight they can come from different
// days.
std::string SystemClock::date() const {
    return nowAs("%Y-%m-%d");
}
std::string SystemClock::time() const {
    return nowAs("%H:%M:%S");
}

}  // namespace jov::client
