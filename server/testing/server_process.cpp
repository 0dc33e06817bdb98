// The real jov-server as a child process.
#include "server/testing/server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace jov::server::testing {

namespace {

std::string makeTemporaryDirectory() {
    char pattern[] = "/tmp/jov-server-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a temporary directory");
    return pattern;
}

// Spawns `arguments` with stdout on a pipe (returned) and stderr to `errorPath` (or the same
// pipe when empty), stdin from `input`.
pid_t spawn(const std::vector<std::string>& arguments, const std::string& errorPath, int& readEnd,
            int& writeEnd) {
    int out[2];
    int in[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make pipes");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (errorPath.empty()) {
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
    }
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    if (result != 0) {
        ::close(out[0]);
        ::close(in[1]);
        throw std::runtime_error("cannot start " + arguments[0]);
    }
    readEnd = out[0];
    writeEnd = in[1];
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

std::string ServerProcess::program() {
    return JOV_SERVER_PROGRAM;
}

ServerProcess::ServerProcess(std::vector<std::string> arguments, std::string databasePath)
    : directory_(makeTemporaryDirectory()),
      databasePath_(databasePath.empty() ? directory_ + "/server.db" : std::move(databasePath)),
      logPath_(directory_ + "/server.log") {
    std::vector<std::string> command{program(), "--listen", "127.0.0.1", "--tcp-port", "0",
                                     "--udp-port", "0", "--db", databasePath_};
    command.insert(command.end(), arguments.begin(), arguments.end());
    int readEnd = -1, writeEnd = -1;
    pid_ = spawn(command, logPath_, readEnd, writeEnd);
    ::close(writeEnd);
    // Everything up to the "listening" line, within a generous time for a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait{readEnd, POLLIN, 0};
        if (poll(&wait, 1, 200) <= 0) continue;
        char chunk[512];
        const ssize_t got = ::read(readEnd, chunk, sizeof chunk);
        if (got <= 0) break;
        text.append(chunk, static_cast<size_t>(got));
        const size_t line = text.find("listening on ");
        if (line != std::string::npos && text.find('\n', line) != std::string::npos) {
            unsigned tcp = 0, udp = 0;
            if (std::sscanf(text.c_str() + line, "listening on %*s tcp %u udp %u", &tcp, &udp) == 2) {
                tcpPort_ = static_cast<uint16_t>(tcp);
                udpPort_ = static_cast<uint16_t>(udp);
                greeting_ = text.substr(0, line);
            }
            break;
        }
    }
    ::close(readEnd);
    if (tcpPort_ == 0) {
        const std::string log = this->log();
        stop();
        std::filesystem::remove_all(directory_);
        throw std::runtime_error("jov-server did not start:\n" + text + log);
    }
}

ServerProcess::~ServerProcess() {
    stop();
    std::filesystem::remove_all(directory_);
}

std::string ServerProcess::log() const {
    std::ifstream in(logPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int ServerProcess::stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    const int code = waitFor(pid_);
    pid_ = -1;
    return code;
}

AdminResult ServerProcess::admin(const std::string& databasePath,
                                 std::vector<std::string> arguments, const std::string& input) {
    std::vector<std::string> command{program(), "--db", databasePath};
    command.insert(command.end(), arguments.begin(), arguments.end());
    int readEnd = -1, writeEnd = -1;
    const pid_t pid = spawn(command, {}, readEnd, writeEnd);
    if (!input.empty()) {
        [[maybe_unused]] const ssize_t wrote = ::write(writeEnd, input.data(), input.size());
    }
    ::close(writeEnd);
    std::string output;
    char chunk[4096];
    ssize_t got = 0;
    while ((got = ::read(readEnd, chunk, sizeof chunk)) > 0) output.append(chunk, static_cast<size_t>(got));
    ::close(readEnd);
    return AdminResult{waitFor(pid), output};
}

}  // namespace jov::server::testing
