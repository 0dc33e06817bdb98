// The real jov-server as a child process.
#include "server/testing/server_process.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace jov::server::testing {

namespace {

using namespace std::chrono_literals;

std::string makeTemporaryDirectory() {
    // mkdtemp replaces the six X characters in place, so the array must be writable; afterwards it
    // holds the created path.
    char pattern[] = "/tmp/jov-server-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a temporary directory");
    return pattern;
}

}  // namespace

std::string ServerProcess::program() {
    return JOV_SERVER_PROGRAM;
}

ServerProcess::ServerProcess(std::vector<std::string> arguments, std::string databasePath)
    : directory_(makeTemporaryDirectory()),
      databasePath_(databasePath.empty() ? directory_ + "/server.db" : std::move(databasePath)) {
    process::ChildOptions options;
    // --no-config: a configuration installed on this machine must not steer the tests.
    options.arguments = {program(), "--no-config", "--listen", "127.0.0.1", "--tcp-port",
                         "0",       "--udp-port",  "0",        "--db",      databasePath_};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.error = process::Output::capture();
    try {
        child_ = std::make_unique<process::ChildProcess>(std::move(options));
    } catch (...) {
        // A throwing constructor never runs the destructor, so the directory is removed here
        // before rethrowing.
        std::filesystem::remove_all(directory_);
        throw;
    }
    // Everything up to the "listening" line, within a generous time for a loaded machine.
    std::string text;
    // Lines printed before the listening line are collected in text: they become greeting_ on
    // success and go into the error message otherwise.
    const auto line = child_->readLineMatching(
        [&](const std::string& printed) {
            if (printed.starts_with("listening on ")) return true;
            text += printed + "\n";
            return false;
        },
        30s);
    unsigned tcp = 0, udp = 0;
    // The line reads "listening on <address> tcp <port> udp <port>"; %*s skips the address, and
    // both ports must parse for the start to count.
    if (line && std::sscanf(line->c_str(), "listening on %*s tcp %u udp %u", &tcp, &udp) == 2) {
        tcpPort_ = static_cast<uint16_t>(tcp);
        udpPort_ = static_cast<uint16_t>(udp);
        greeting_ = text;
    }
    // A zero TCP port means the line never came or did not parse; the child is stopped first so
    // its final log can go into the exception.
    if (tcpPort_ == 0) {
        stop();
        const std::string log = finalLog_;
        std::filesystem::remove_all(directory_);
        throw std::runtime_error("jov-server did not start:\n" + text + (line ? *line : "") + log);
    }
}

ServerProcess::~ServerProcess() {
    stop();
    std::filesystem::remove_all(directory_);
}

std::string ServerProcess::log() const {
    return child_ ? child_->errorText() : finalLog_;
}

// A second call returns -1; the error output is saved in finalLog_ before the child is dropped, so
// log() still has text after stop.
int ServerProcess::stop() {
    if (!child_) return -1;
    const int code = child_->stop(30s);
    finalLog_ = child_->errorText();
    child_.reset();
    return code;
}

AdminResult ServerProcess::admin(const std::string& databasePath,
                                 std::vector<std::string> arguments, const std::string& input) {
    process::ChildOptions options;
    options.arguments = {program(), "--no-config", "--db", databasePath};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.input = process::Input::pipe;
    options.error = process::Output::sameAsStandardOutput();
    process::ChildProcess child(std::move(options));
    // Input is closed even when nothing was written, so a command reading standard input sees end
    // of file instead of waiting.
    if (!input.empty()) child.write(input);
    child.closeInput();
    std::string output = child.readAll(60s);
    const auto code = child.wait(5s);
    // A child that has not exited within five seconds is stopped, and the code from stop is
    // returned instead.
    return AdminResult{code ? *code : child.stop(), output};
}

}  // namespace jov::server::testing
