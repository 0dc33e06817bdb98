// A child process for end-to-end tests: started with pipes on its standard input and output,
// read line by line with time-outs, asked to quit and reaped when the test ends.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Passed to posix_spawn so the child inherits this process's environment.
extern char** environ;

namespace jov::video::testing {

class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& arguments) {
        // A child that already quit must not take the test down with it.
        signal(SIGPIPE, SIG_IGN);
        int input[2], output[2];
        if (pipe(input) != 0 || pipe(output) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child reads its standard input from the first pipe and writes its standard output
        // into the second; the parent's ends are closed in the child.
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        std::vector<char*> argv;
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // posix_spawn does no PATH search, so the first argument must be a path; on failure pid_
        // is -1 and the descriptors are still kept and closed later.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes the child's ends so that reading sees end-of-file once the child has
        // gone.
        close(input[0]);
        close(output[1]);
        input_ = input[1];
        output_ = output[0];
    }

    ~ChildProcess() {
        if (pid_ > 0) {
            // Asks the child to quit, waits up to 20 seconds, and only then kills it and reaps it
            // with a blocking wait.
            send("quit\n");
            if (!waitFor(std::chrono::seconds(20))) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
        if (input_ >= 0) close(input_);
        if (output_ >= 0) close(output_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running() const { return pid_ > 0; }

    void send(const std::string& text) {
        // With SIGPIPE ignored, writing to a child that has quit fails instead of ending the test;
        // the input is then closed and later sends do nothing.
        if (input_ >= 0 && write(input_, text.data(), text.size()) < 0) {
            close(input_);
            input_ = -1;
        }
    }

    // The next line of output (without its newline), or nothing after the time-out.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            // A complete line already buffered is returned without polling.
            const auto newline = pending_.find('\n');
            if (newline != std::string::npos) {
                std::string line = pending_.substr(0, newline);
                pending_.erase(0, newline + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd waiting{output_, POLLIN, 0};
            // The time left is recomputed on every pass; when it has run out or poll fails, any
            // partial line stays in pending_ for the next call.
            if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            char buffer[512];
            const ssize_t n = read(output_, buffer, sizeof buffer);
            // End of file or a read error also ends the wait empty.
            if (n <= 0) return std::nullopt;
            pending_.append(buffer, static_cast<size_t>(n));
        }
    }

    // The first line that starts with `prefix`.
    std::optional<std::string> readLineStartingWith(const std::string& prefix,
                                                    std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            auto line = readLine(std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()));
            if (!line) return std::nullopt;
            // rfind at position 0 tests only whether the line starts with the prefix; lines that
            // do not are discarded.
            if (line->rfind(prefix, 0) == 0) return line;
        }
        return std::nullopt;
    }

    // Waits for the child to end; true when it did.
    bool waitFor(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            // Polls every 10 ms without blocking; after reaping, pid_ is -1 so the destructor
            // neither sends quit nor waits again.
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    // Bytes read past the last returned line.
    std::string pending_;
};

}  // namespace jov::video::testing
