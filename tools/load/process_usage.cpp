// /proc/<pid>/stat and /proc/<pid>/status.
#include "tools/load/process_usage.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace jov::load {

// Returns nothing only when the stat file can't be read or has no ')'; if the status file is
// missing, the two memory fields stay 0.
std::optional<ProcessUsage> readProcessUsage(pid_t pid) {
    const std::string base = "/proc/" + std::to_string(pid);
    std::ifstream stat(base + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    // The command name may hold spaces: the fields after it start behind the last ')'.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // Skipping ") " makes the first token field 3, which is why k starts at 3: k 14 is user time
    // and k 15 is system time, both in clock ticks.
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    ProcessUsage usage;
    unsigned long long utime = 0, stime = 0;
    for (int k = 3; k <= 15 && fields >> field; ++k) {
        if (k == 14) utime = std::stoull(field);
        if (k == 15) stime = std::stoull(field);
    }
    // For example, 250 + 50 ticks at 100 ticks a second give 3.0 seconds.
    usage.cpuSeconds =
        static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::ifstream status(base + "/status");
    while (std::getline(status, line)) {
        // Each line is matched by its prefix; stol skips the spaces after the colon and stops at "
        // kB".
        if (line.rfind("VmRSS:", 0) == 0) usage.residentKb = std::stol(line.substr(6));
        if (line.rfind("VmHWM:", 0) == 0) usage.peakResidentKb = std::stol(line.substr(6));
    }
    return usage;
}

}  // namespace jov::load
