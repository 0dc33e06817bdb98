// The CPU time and memory of another process, read from /proc.
#pragma once

#include <sys/types.h>
#include <optional>

namespace jov::load {

struct ProcessUsage {
    double cpuSeconds = 0;    // user + system
    long residentKb = 0;      // VmRSS
    long peakResidentKb = 0;  // VmHWM
};

std::optional<ProcessUsage> readProcessUsage(pid_t pid);

}  // namespace jov::load
