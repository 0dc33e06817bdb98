// A program started by a test or a tool: its arguments and extra environment, where its three
// standard streams go, its output read line by line with a bounded wait, and its end (asked
// for with SIGTERM, forced with SIGKILL) waited for with a bound. Nothing here waits forever.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jov::process {

using namespace std::chrono_literals;

// Where the child's standard input comes from.
enum class Input {
    nothing,  // /dev/null: the child reads end of input at once
    pipe,     // written with ChildProcess::write, ended with closeInput()
    parent,   // this process's own standard input
};

// Where one of the child's output streams goes.
struct Output {
    enum class Kind {
        parent,          // this process's own stream
        nowhere,         // /dev/null
        capture,         // standard output: a pipe read with readLine; standard error: a
                         // private temporary file read with errorText()
        file,            // the file at `path`, created if missing
        standardOutput,  // standard error only: wherever standard output goes
    };
    Kind kind = Kind::parent;
    std::string path;       // Kind::file
    bool truncate = false;  // Kind::file: start it empty rather than append

    static Output parentStream() { return {}; }
    static Output nowhere() { return {Kind::nowhere, {}, false}; }
    static Output capture() { return {Kind::capture, {}, false}; }
    static Output file(std::string path, bool truncate = false) {
        return {Kind::file, std::move(path), truncate};
    }
    static Output sameAsStandardOutput() { return {Kind::standardOutput, {}, false}; }
};

struct ChildOptions {
    // arguments[0] is the program's path (no search along PATH).
    std::vector<std::string> arguments;
    // "NAME=value" entries added to this process's environment, replacing same-named ones.
    std::vector<std::string> environment;
    // Descriptors of this process the child keeps under the same numbers (sockets lent to a
    // peer program); every other descriptor of ours stays closed in the child.
    std::vector<int> inheritedDescriptors;
    Input input = Input::nothing;
    Output output = Output::capture();
    Output error = Output::parentStream();
};

// Exit status as the shell reports it: the exit code, or 128 + the signal that ended it.
int exitStatusOf(int waitStatus);

class ChildProcess {
  public:
    // Starts the program; throws std::runtime_error when it cannot be started (no such file,
    // no pipes left, ...).
    explicit ChildProcess(ChildOptions options);
    // Stops it if it still runs: stop() with the default grace.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // False once it has ended and been waited for.
    bool running();

    // Standard input (Input::pipe). False when it cannot take the bytes any more (it has ended
    // or closed its input); never raises SIGPIPE in this process.
    bool write(std::string_view bytes);
    void closeInput();

    // Standard output (Output::capture). The next line without its newline, or nothing when no
    // whole line came within the time-out or the output has ended (outputEnded() tells which).
    // A last line without a newline is returned once the output ends.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    // Reads lines until one satisfies `match` and returns it; lines before it are consumed.
    std::optional<std::string> readLineMatching(
        const std::function<bool(const std::string&)>& match, std::chrono::milliseconds timeout);
    // The same for a line that starts with `prefix`; returns the whole line.
    std::optional<std::string> readLineStartingWith(std::string_view prefix,
                                                    std::chrono::milliseconds timeout);
    // Everything up to the end of its output or the time-out, whichever comes first.
    std::string readAll(std::chrono::milliseconds timeout);
    bool outputEnded() const { return outputEnded_; }

    // Standard error (Output::capture for the error stream): everything written so far.
    std::string errorText() const;

    // Its exit status once it has ended, or nothing if it still runs after the time-out.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    // The status if it has ended already (no waiting).
    std::optional<int> exitStatus();
    // Closes its input, sends SIGTERM, waits up to `grace`, then sends SIGKILL and waits for
    // it to go. Returns its exit status (128 + 9 when it had to be killed).
    int stop(std::chrono::milliseconds grace = 10s);
    // SIGKILL at once, without waiting (wait() or the destructor reaps it).
    void kill();

  private:
    // Reads what is available within the time-out into pending_; false at the time-out or the
    // end of the output.
    bool fill(std::chrono::milliseconds timeout);
    // Collects its exit status if it has ended; true once it has.
    bool reap();

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;  // the captured standard error's file (unlinked)
    std::string pending_;
    bool outputEnded_ = false;
    std::optional<int> status_;
};

}  // namespace jov::process
