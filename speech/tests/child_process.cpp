// Starting and watching child programs.
#include "speech/tests/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace jov::speech::testing {

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment,
                           const std::vector<int>& inherited) {
    // Everything the child needs is prepared before fork(): after it only exec-safe calls.
    std::vector<std::string> env;
    // Each added "NAME=value" first removes the inherited entries starting with "NAME=", so it
    // replaces them rather than adding a duplicate.
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const auto& add : environment) {
        const std::string name = add.substr(0, add.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
        env.push_back(add);
    }
    std::vector<char*> envp, argv;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The copy gives writable char* pointers for argv. args and env live until execve, which takes
    // argv[0] as a path without searching PATH.
    std::vector<std::string> args = arguments;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    // Both pipe ends close on exec; the child's stdout is a dup2 copy, which does not carry the
    // flag, so the program keeps it.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        // Clearing FD_CLOEXEC lets the listed descriptors survive exec. Exit code 127 is what a
        // failed exec leaves behind.
        for (int fd : inherited) ::fcntl(fd, F_SETFD, 0);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    output_ = pipeFds[0];
}

ChildProcess::~ChildProcess() {
    // pid_ is -1 once wait() has reaped the child, so only a child that has not been reaped is
    // killed and reaped here.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Bytes after the newline stay in pending_ for the next call.
        const auto newline = pending_.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd watch{output_, POLLIN, 0};
        // A time-out or an interrupted poll goes round again and ends through the deadline check.
        if (::poll(&watch, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[512];
        const ssize_t n = ::read(output_, chunk, sizeof chunk);
        // At end of output, a last line without a newline stays in pending_ and is not returned.
        if (n <= 0) return std::nullopt;
        pending_.append(chunk, static_cast<size_t>(n));
    }
}

std::optional<std::string> ChildProcess::waitForLine(const std::string& prefix,
                                                     std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // Each read gets only the time left, so the whole search stays within timeout; lines
        // without the prefix are discarded.
        auto line = readLine(std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()));
        if (!line) return std::nullopt;
        if (line->starts_with(prefix)) return line->substr(prefix.size());
    }
    return std::nullopt;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            // Death by a signal maps to 128 plus its number, so SIGKILL gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // On time-out pid_ is kept, so the destructor still kills and reaps the child.
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// JOV_BIN_DIR must be defined as a string when this is compiled.
std::string programPath(const std::string& name) { return std::string(JOV_BIN_DIR) + "/" + name; }

}  // namespace jov::speech::testing
