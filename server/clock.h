// The server's sense of time: a monotonic clock for waits and time-outs, and the local date and
// time of day written into applications, invitations and stored messages.
#pragma once

#include <chrono>
#include <string>

namespace jov::server {

using SteadyTime = std::chrono::steady_clock::time_point;

class Clock {
  public:
    virtual ~Clock() = default;
    virtual SteadyTime now() const = 0;
    virtual std::string date() const = 0;  // "%Y-%m-%d"
    virtual std::string time() const = 0;  // "%H:%M:%S"
};

class SystemClock final : public Clock {
  public:
    SteadyTime now() const override;
    std::string date() const override;
    std::string time() const override;
};

}  // namespace jov::server
