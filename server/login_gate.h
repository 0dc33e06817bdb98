// Which logins get their password checked: a bounded number of checks waiting at once (a full
// queue refuses at once instead of making every later login wait), and a back-off per address
// after repeated wrong passwords. Pure: the caller passes the time.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <unordered_map>

#include "platform/time/clock.h"

namespace jov::server {

class LoginGate {
  public:
    struct Limits {
        size_t maxWaitingChecks = 256;
        // Wrong passwords an address may send before it has to wait; each one more doubles
        // the wait, up to the longest. Failures are forgotten after a quiet spell.
        int freeFailures = 10;
        std::chrono::milliseconds firstBackOff{1000};
        std::chrono::milliseconds longestBackOff{30000};
        std::chrono::milliseconds forgetAfter{std::chrono::minutes(10)};
    };
    enum class Verdict { Check, QueueFull, BackingOff };

    LoginGate();
    explicit LoginGate(Limits limits);

    // Check: one more check waits, and `finished` must follow for it.
    Verdict admit(const std::string& address, SteadyTime now);
    void finished(const std::string& address, bool passwordOk, SteadyTime now);
    size_t waitingChecks() const { return waiting_; }
    // A new bound applies to checks admitted from now on.
    void setMaxWaitingChecks(size_t most) { limits_.maxWaitingChecks = most; }

  private:
    struct Failures {
        int count = 0;
        SteadyTime last{};
        SteadyTime blockedUntil{};
    };
    void forgetOld(SteadyTime now);

    Limits limits_;
    size_t waiting_ = 0;
    std::unordered_map<std::string, Failures> failures_;
    SteadyTime lastSweep_{};
};

}  // namespace jov::server
