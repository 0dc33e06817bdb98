// A program started by a test or a bench: extra environment variables, descriptors it inherits,
// its standard output read line by line, and a bounded wait for its end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace jov::speech::testing {

class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, const std::vector<int>& inherited);
    ~ChildProcess();  // kills the child if it still runs
    ChildProcess(const ChildProcess&) = delete;

    // The next line of its standard output, without the newline; nothing at the end of its
    // output or after the time-out.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    // Reads lines until one starts with `prefix`; returns the rest of that line.
    std::optional<std::string> waitForLine(const std::string& prefix,
                                           std::chrono::milliseconds timeout);
    // Its exit status, or nothing if it has not ended within the time-out (it is then killed).
    std::optional<int> wait(std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string pending_;
};

// Where the programs of the build are (build/bin).
std::string programPath(const std::string& name);

}  // namespace jov::speech::testing
