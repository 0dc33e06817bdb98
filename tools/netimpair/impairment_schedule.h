// What the impairment relay does to each datagram, as a pure function of the datagram's index
// in its direction and its arrival time: drop it (by chance or in an outage) or hold it for a
// delay. Every random draw comes from a hash of (seed, index), so a run with the same seed makes
// the same decisions whatever the timing of the run, and the decisions need no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace jov::netimpair {

enum class JitterShape {
    uniform,  // delay + jitter x U(-1, 1)
    normal,   // delay + jitter x N(0, 1), cut at 3 jitters either side
};

// A window in which every datagram is dropped, in milliseconds since the relay started.
struct Outage {
    int64_t startMs = 0;
    int64_t lengthMs = 0;
};

struct Conditions {
    double lossRate = 0;  // 0..1: the chance that a datagram outside any outage is dropped
    double delayMs = 0;   // fixed part of the delay
    double jitterMs = 0;  // spread around it (see JitterShape); never below zero in all
    JitterShape shape = JitterShape::uniform;
    std::vector<Outage> outages;
    uint64_t seed = 1;
};

struct Decision {
    bool lost = false;    // dropped by chance
    bool outage = false;  // dropped because it arrived in an outage
    int64_t delayUs = 0;  // how long it is held before it goes on (when not dropped)

    bool dropped() const { return lost || outage; }
};

// The fate of datagram number `index` (0, 1, ... in one direction) that arrived `arrivalUs`
// microseconds after the relay started. Jitter larger than the gap between datagrams reorders
// them; with no jitter they leave in the order they came.
Decision decide(const Conditions& conditions, uint64_t index, int64_t arrivalUs);

// A uniform number in [0, 1) from (seed, index, draw): the schedule's only source of chance.
double uniformDraw(uint64_t seed, uint64_t index, uint32_t draw);

// "START+LENGTH" in milliseconds, e.g. "5000+2000"; nothing when malformed or negative.
std::optional<Outage> parseOutage(std::string_view text);

}  // namespace jov::netimpair
