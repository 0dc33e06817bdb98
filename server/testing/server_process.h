// The real jov-server as a child process for tests: a private database in a temporary
// directory, loopback, ports picked by the server and read from its first stdout line, stderr
// kept for failure messages. Stopped with SIGTERM, as a service manager would.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/process/child_process.h"

namespace jov::server::testing {

struct AdminResult {
    int exitCode;
    std::string output;  // stdout and stderr together
};

class ServerProcess {
  public:
    // Starts jov-server with `arguments` after the test defaults (--listen 127.0.0.1, both
    // ports 0, --db in a fresh temporary directory unless `databasePath` is given).
    explicit ServerProcess(std::vector<std::string> arguments = {}, std::string databasePath = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool running() const { return child_ != nullptr; }
    uint16_t tcpPort() const { return tcpPort_; }
    uint16_t udpPort() const { return udpPort_; }
    const std::string& databasePath() const { return databasePath_; }
    pid_t pid() const { return child_ ? child_->pid() : -1; }
    // What the server printed on stdout up to its "listening" line (the demo accounts).
    const std::string& greeting() const { return greeting_; }
    std::string log() const;  // its stderr so far
    // SIGTERM, then waits (SIGKILL after a bound); the exit code (128 + signal when it was
    // killed by one).
    int stop();

    // Runs one admin command on `databasePath`, feeding `input` on stdin (killed if it has not
    // ended within a minute).
    static AdminResult admin(const std::string& databasePath, std::vector<std::string> arguments,
                             const std::string& input = {});
    static std::string program();

  private:
    std::string directory_;  // temporary, removed at the end
    std::string databasePath_;
    std::string greeting_;
    std::string finalLog_;  // its stderr, kept once it has been stopped
    std::unique_ptr<process::ChildProcess> child_;
    uint16_t tcpPort_ = 0, udpPort_ = 0;
};

}  // namespace jov::server::testing
