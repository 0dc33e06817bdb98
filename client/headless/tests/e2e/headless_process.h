// A jov-headless process driven by a test: commands written to its stdin, its printed lines
// collected and waited for (with time-outs, never fixed sleeps), its dump read back as a state,
// and its end or a kill -9.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/child_process.h"

namespace jov::headless::testing {

using namespace std::chrono_literals;

// What a client's dump says, without padding (UTF-8).
struct ClientState {
    std::string role, host;
    std::vector<std::pair<std::string, std::string>> online, members;
    std::vector<std::string> rooms;  // "name|hostId|hostName"
    std::vector<std::string> wired;
};
std::optional<ClientState> parseDump(const std::string& json);

class HeadlessProcess {
  public:
    // Runs build/bin/jov-headless with the arguments; `environment` entries ("NAME=value") are
    // added to the test's own.
    HeadlessProcess(std::string name, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment = {});
    ~HeadlessProcess();  // kills it if it still runs
    HeadlessProcess(const HeadlessProcess&) = delete;
    HeadlessProcess& operator=(const HeadlessProcess&) = delete;

    const std::string& name() const { return name_; }
    void send(const std::string& line);
    // Lines printed so far (the index the next line will have).
    size_t mark();
    // The first line at or after `from` that satisfies `match`; nothing after the time-out.
    std::optional<std::string> waitFor(const std::function<bool(const std::string&)>& match,
                                       size_t from = 0, std::chrono::milliseconds timeout = 20s);
    std::optional<std::string> waitForPrefix(const std::string& prefix, size_t from = 0,
                                             std::chrono::milliseconds timeout = 20s);
    // Whether a line with this prefix was printed at or after `from` (no waiting).
    bool printed(const std::string& prefix, size_t from = 0);
    std::optional<ClientState> dump();
    void kill();
    // The exit status once it ended (nothing after the time-out).
    std::optional<int> wait(std::chrono::milliseconds timeout = 20s);
    // Everything it printed, and its stderr, for failure messages.
    std::string transcript();
    // How many threads it runs now (0 once it is gone).
    size_t threadCount() const;

  private:
    // Collects the lines that arrive within the time-out; false when none did.
    bool pump(std::chrono::milliseconds timeout);

    std::string name_;
    process::ChildProcess child_;
    std::vector<std::string> lines_;
};

std::string headlessProgram();

}  // namespace jov::headless::testing
