// A clock for tests: time moves only when the test moves it.
#pragma once

#include "platform/time/clock.h"

namespace jov::server::testing {

class FakeClock final : public Clock {
  public:
    SteadyTime now() const override { return now_; }
    std::string date() const override { return "2024-05-01"; }
    std::string time() const override { return "12:34:56"; }
    void advance(std::chrono::milliseconds by) { now_ += by; }

  private:
    SteadyTime now_{};
};

}  // namespace jov::server::testing
