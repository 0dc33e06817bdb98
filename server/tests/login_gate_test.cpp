// Which logins get their password checked: the bound on waiting checks and the back-off per
// address after wrong passwords.
#include "server/login_gate.h"

#include <gtest/gtest.h>

namespace jov::server {
namespace {

using namespace std::chrono_literals;
using Verdict = LoginGate::Verdict;

TEST(LoginGate, AFullQueueRefusesAtOnceUntilAChecksEnds) {
    LoginGate gate(LoginGate::Limits{.maxWaitingChecks = 3});
    const SteadyTime now{};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(gate.admit("10.0.0." + std::to_string(k), now), Verdict::Check);
    EXPECT_EQ(gate.admit("10.0.0.9", now), Verdict::QueueFull);
    gate.finished("10.0.0.1", true, now);
    EXPECT_EQ(gate.admit("10.0.0.9", now), Verdict::Check);
}

TEST(LoginGate, WrongPasswordsFromOneAddressBackOffDoublingAndAreForgotten) {
    LoginGate::Limits limits;
    limits.freeFailures = 3;
    limits.firstBackOff = 1s;
    limits.longestBackOff = 4s;
    limits.forgetAfter = 60s;
    LoginGate gate(limits);
    SteadyTime now{};
    const auto fail = [&](const char* address) {
        ASSERT_EQ(gate.admit(address, now), Verdict::Check);
        gate.finished(address, false, now);
    };
    for (int k = 0; k < 3; ++k) fail("10.0.0.1");
    fail("10.0.0.1");  // the first failure over the free ones: a second's wait
    EXPECT_EQ(gate.admit("10.0.0.1", now + 999ms), Verdict::BackingOff);
    EXPECT_EQ(gate.admit("10.0.0.2", now), Verdict::Check) << "another address is not held";
    gate.finished("10.0.0.2", true, now);
    struct Step {
        std::chrono::milliseconds wait;  // the back-off after one more failure
    };
    for (const Step step : {Step{2s}, Step{4s}, Step{4s}}) {
        now += 1s * 5;
        fail("10.0.0.1");
        EXPECT_EQ(gate.admit("10.0.0.1", now + step.wait - 1ms), Verdict::BackingOff);
        EXPECT_EQ(gate.admit("10.0.0.1", now + step.wait), Verdict::Check);
        gate.finished("10.0.0.1", true, now + step.wait);
    }
    // A right password does not clear the failures; a quiet spell does.
    now += 10s;
    fail("10.0.0.1");
    EXPECT_EQ(gate.admit("10.0.0.1", now + 1s), Verdict::BackingOff);
    now += 61s;
    fail("10.0.0.1");
    EXPECT_EQ(gate.admit("10.0.0.1", now), Verdict::Check);
    gate.finished("10.0.0.1", true, now);
    EXPECT_EQ(gate.waitingChecks(), 0u);
}

}  // namespace
}  // namespace jov::server
