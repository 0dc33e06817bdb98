// The figures in the Prometheus text format.
#include "server/service_metrics.h"

#include <cstdio>

namespace jov::server {

namespace {

// %.10g prints up to ten significant digits without trailing zeros, so the bound 0.00005 comes out
// as 5e-05 and 0.25 as 0.25.
std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// Writes the HELP and TYPE lines that open a metric family; the caller appends the sample lines
// after them.
void family(std::string& out, const char* name, const char* type, const char* help) {
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

void single(std::string& out, const char* name, const char* type, const char* help,
            const std::string& value) {
    family(out, name, type, help);
    out += std::string(name) + " " + value + "\n";
}

}  // namespace

// Increments every bucket whose bound is not below the duration, which keeps the counts cumulative
// as the exposition format expects: 0.0003 s adds to the buckets from 0.0005 upward but not to
// 0.00025. The extra last entry counts every observation, including those above 0.25 s.
void LatencyHistogram::record(std::chrono::nanoseconds took) {
    const double seconds = std::chrono::duration<double>(took).count();
    for (size_t k = 0; k < kBounds.size(); ++k) {
        if (seconds <= kBounds[k]) ++cumulative_[k];
    }
    ++cumulative_.back();
    sum_ += seconds;
}

std::string prometheusText(const MetricsFigures& figures, const ServiceCounters& counters) {
    std::string out;
    single(out, "jov_users_online", "gauge", "Users logged in.",
           std::to_string(figures.usersOnline));
    single(out, "jov_connections", "gauge", "Open TCP connections of clients.",
           std::to_string(figures.connections));
    single(out, "jov_meetings", "gauge", "Meetings being held.", std::to_string(figures.meetings));
    single(out, "jov_messages_stored", "gauge", "Messages kept for users who were offline.",
           std::to_string(figures.messagesStored));
    single(out, "jov_queued_bytes", "gauge", "Bytes of commands waiting to be written to clients.",
           std::to_string(figures.queuedBytes));
    single(out, "jov_logins_refused_total", "counter",
           "Logins refused: wrong password, unknown user, too many checks or backing off.",
           std::to_string(counters.loginsRefused));
    // Uptime is a double, so it goes through number() rather than std::to_string.
    single(out, "jov_uptime_seconds", "gauge", "Seconds since the server started.",
           number(figures.uptimeSeconds));

    const LatencyHistogram& latency = counters.commandLatency;
    family(out, "jov_command_seconds", "histogram", "Time to handle one client command.");
    // Each bucket line carries its upper bound as the le label; the +Inf bucket and the _count
    // line both come from count(), so they always agree.
    for (size_t k = 0; k < LatencyHistogram::kBounds.size(); ++k) {
        out += "jov_command_seconds_bucket{le=\"" + number(LatencyHistogram::kBounds[k]) + "\"} " +
               std::to_string(latency.cumulative()[k]) + "\n";
    }
    out += "jov_command_seconds_bucket{le=\"+Inf\"} " + std::to_string(latency.count()) + "\n";
    out += "jov_command_seconds_sum " + number(latency.sumSeconds()) + "\n";
    out += "jov_command_seconds_count " + std::to_string(latency.count()) + "\n";
    return out;
}

}  // namespace jov::server
