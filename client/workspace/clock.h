// Local date and time texts.
#pragma once

#include <string>

namespace jov::client {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::string date() const = 0;  // "%Y-%m-%d"
    virtual std::string time() const = 0;  // "%H:%M:%S"
};

class SystemClock : public Clock {
  public:
    std::string date() const override;
    std::string time() const override;
};

}  // namespace jov::client
