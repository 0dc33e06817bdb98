// The server's figures for the admin endpoint: counters the service keeps as it runs, the
// figures read at the moment of a scrape, and both written in the Prometheus text format.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace jov::server {

// How long handling one client command took on the event loop, in fixed buckets (seconds).
class LatencyHistogram {
  public:
    static constexpr std::array<double, 10> kBounds = {0.00005, 0.0001, 0.00025, 0.0005, 0.001,
                                                       0.0025,  0.005,  0.01,    0.05,   0.25};
    void record(std::chrono::nanoseconds took);
    // Observations at or below kBounds[k]; the last entry counts all of them.
    const std::array<uint64_t, kBounds.size() + 1>& cumulative() const { return cumulative_; }
    uint64_t count() const { return cumulative_.back(); }
    double sumSeconds() const { return sum_; }

  private:
    std::array<uint64_t, kBounds.size() + 1> cumulative_{};
    double sum_ = 0;
};

// Kept by the meeting service on its loop thread.
struct ServiceCounters {
    uint64_t loginsRefused = 0;  // wrong password, unknown ID, too many checks, backing off
    uint64_t commandsHandled = 0;
    LatencyHistogram commandLatency;
};

// Read at the moment of a scrape.
struct MetricsFigures {
    uint64_t usersOnline = 0;
    uint64_t connections = 0;
    uint64_t meetings = 0;
    int64_t messagesStored = 0;
    uint64_t queuedBytes = 0;  // commands waiting to be written to clients
    double uptimeSeconds = 0;
};

// The exposition text: one HELP and TYPE line per family, names prefixed "jov_".
std::string prometheusText(const MetricsFigures& figures, const ServiceCounters& counters);

}  // namespace jov::server
