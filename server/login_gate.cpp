// Bounded password checks and back-off per address.
#include "server/login_gate.h"

#include <algorithm>

namespace jov::server {

LoginGate::LoginGate() : LoginGate(Limits{}) {}

LoginGate::LoginGate(Limits limits) : limits_(limits) {}

LoginGate::Verdict LoginGate::admit(const std::string& address, SteadyTime now) {
    forgetOld(now);
    const auto found = failures_.find(address);
    if (found != failures_.end() && now < found->second.blockedUntil) return Verdict::BackingOff;
    if (waiting_ >= limits_.maxWaitingChecks) return Verdict::QueueFull;
    ++waiting_;
    return Verdict::Check;
}

void LoginGate::finished(const std::string& address, bool passwordOk, SteadyTime now) {
    if (waiting_ > 0) --waiting_;
    if (passwordOk) return;  // a right password does not wipe out an address's failures
    Failures& failures = failures_[address];
    if (now - failures.last >= limits_.forgetAfter) failures.count = 0;
    failures.count += 1;
    failures.last = now;
    const int over = failures.count - limits_.freeFailures;
    if (over <= 0) return;
    auto wait = limits_.firstBackOff;
    for (int k = 1; k < over && wait < limits_.longestBackOff; ++k) wait *= 2;
    failures.blockedUntil = now + std::min(wait, limits_.longestBackOff);
}

void LoginGate::forgetOld(SteadyTime now) {
    // A sweep now and then keeps the table to the addresses that failed lately.
    if (now - lastSweep_ < std::chrono::seconds(10)) return;
    lastSweep_ = now;
    std::erase_if(failures_, [&](const auto& entry) {
        return now - entry.second.last >= limits_.forgetAfter && now >= entry.second.blockedUntil;
    });
}

}  // namespace jov::server
