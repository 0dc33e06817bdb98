// The pure schedule of the impairment relay.
#include "impairment_schedule.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace jov::netimpair {
namespace {

// A strong 64-bit mix (the finaliser of splitmix64): neighbouring inputs give unrelated outputs.
uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Draws of one datagram: which one is which, so that changing one rule leaves the others' draws.
enum Draw : uint32_t { kLoss = 0, kJitterA = 1, kJitterB = 2 };

double standardNormal(uint64_t seed, uint64_t index) {
    // Box-Muller on two draws; the first is kept away from 0 for the logarithm.
    const double u1 = 1.0 - uniformDraw(seed, index, kJitterA);
    const double u2 = uniformDraw(seed, index, kJitterB);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
}

}  // namespace

double uniformDraw(uint64_t seed, uint64_t index, uint32_t draw) {
    const uint64_t bits = mix(mix(seed ^ mix(index)) + draw);
    return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

Decision decide(const Conditions& conditions, uint64_t index, int64_t arrivalUs) {
    Decision decision;
    for (const Outage& outage : conditions.outages) {
        const int64_t start = outage.startMs * 1000;
        if (arrivalUs >= start && arrivalUs < start + outage.lengthMs * 1000) {
            decision.outage = true;
            return decision;
        }
    }
    if (uniformDraw(conditions.seed, index, kLoss) < conditions.lossRate) {
        decision.lost = true;
        return decision;
    }
    double spread = 0;
    if (conditions.jitterMs > 0) {
        spread = conditions.shape == JitterShape::uniform
                     ? 2 * uniformDraw(conditions.seed, index, kJitterA) - 1
                     : std::clamp(standardNormal(conditions.seed, index), -3.0, 3.0);
    }
    const double delayMs = std::max(0.0, conditions.delayMs + conditions.jitterMs * spread);
    decision.delayUs = std::llround(delayMs * 1000);
    return decision;
}

std::optional<Outage> parseOutage(std::string_view text) {
    const auto plus = text.find('+');
    if (plus == std::string_view::npos) return std::nullopt;
    Outage outage;
    const auto number = [](std::string_view part, int64_t& out) {
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), out);
        return error == std::errc{} && end == part.data() + part.size() && out >= 0;
    };
    if (!number(text.substr(0, plus), outage.startMs) ||
        !number(text.substr(plus + 1), outage.lengthMs)) {
        return std::nullopt;
    }
    return outage;
}

}  // namespace jov::netimpair
