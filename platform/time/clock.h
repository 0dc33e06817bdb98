// The sense of time of the server and the client core: a monotonic clock for waits and
// time-outs, and the local date and time of day as the protocol and the files write them.
// In namespace jov itself, so that `Clock` reads the same in every part that takes one.
#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace jov {

using SteadyTime = std::chrono::steady_clock::time_point;

class Clock {
  public:
    virtual ~Clock() = default;
    virtual SteadyTime now() const = 0;
    virtual std::string date() const = 0;  // local, "%Y-%m-%d"
    virtual std::string time() const = 0;  // local, "%H:%M:%S"
};

class SystemClock final : public Clock {
  public:
    SteadyTime now() const override;
    std::string date() const override;
    std::string time() const override;
};

// Formats a moment in local time (strftime); the texts above are two forms of it.
std::string localTimeText(std::time_t moment, const char* format);

}  // namespace jov
