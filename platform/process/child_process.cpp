// Starting, reading, writing and ending child programs with posix_spawn, pipes and poll().
#include "platform/process/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

// The process's own environment, a null-terminated array of "NAME=value" strings that
// mergedEnvironment() copies.
extern char** environ;

namespace jov::process {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// poll() takes whole milliseconds: round up, so a wait never ends just before its deadline.
int pollMilliseconds(Clock::duration left) {
    // A deadline already past polls without waiting. Example: 1.2 ms left rounds up to 2, and 90 s
    // is capped at 60000 ms, which keeps the count within int; the callers go on looping while
    // time remains.
    if (left <= Clock::duration::zero()) return 0;
    const auto ms = std::chrono::ceil<milliseconds>(left).count();
    return static_cast<int>(std::min<long long>(ms, 60'000));
}

// Leaves the descriptor at -1, so calling it again, as closeInput() followed by the destructor
// does, never closes a number twice.
void closeIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// error is an errno value, or the error number posix_spawn returns.
std::string systemError(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// This process's environment with the given entries added or replaced, by name.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& additions) {
    std::vector<std::string> merged;
    // environ itself is checked for null as well as its entries.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        merged.emplace_back(*entry);
    }
    for (const auto& addition : additions) {
        // The name keeps its '=', so replacing "A=1" leaves "AB=2" alone. For "X=a=b" the name is
        // "X=" and the value "a=b" is kept whole.
        const std::string name = addition.substr(0, addition.find('=') + 1);
        // Every entry with that name goes, duplicates included, before the new one is appended, so
        // the child sees the name once.
        std::erase_if(merged, [&](const std::string& entry) { return entry.starts_with(name); });
        merged.push_back(addition);
    }
    return merged;
}

// Taken by non-const reference so that data() gives char*. The pointers stay valid only while
// those strings live unchanged, and the trailing null ends argv and envp as posix_spawn requires.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// A file that only this process and the child see: made, then unlinked at once, so nothing is
// left behind whatever happens to either.
int anonymousFile() {
    // An empty TMPDIR counts as unset.
    const char* directory = std::getenv("TMPDIR");
    std::string pattern =
        std::string(directory && *directory ? directory : "/tmp") + "/jov-child-stderr-XXXXXX";
    // mkostemp fills in the XXXXXX and opens the file close-on-exec, so the child gets it only
    // through the dup2 the constructor adds for its standard error.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(systemError("cannot make a temporary file", errno));
    ::unlink(pattern.c_str());
    return fd;
}

// The descriptors made for one spawn, closed on every path out.
struct Descriptors {
    // After the spawn, the destructor also closes the child's ends in this process; the ends this
    // process keeps are taken out first.
    int inputRead = -1, inputWrite = -1;
    int outputRead = -1, outputWrite = -1;
    int errors = -1;
    ~Descriptors() {
        for (int* fd : {&inputRead, &inputWrite, &outputRead, &outputWrite, &errors}) {
            closeIfOpen(*fd);
        }
    }
};

void makePipe(int& readEnd, int& writeEnd) {
    int ends[2];
    // Close-on-exec keeps both ends out of the child; the spawn's dup2 onto 0 or 1 makes a copy
    // without that flag.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error(systemError("cannot make a pipe", errno));
    readEnd = ends[0];
    writeEnd = ends[1];
}

int openFlags(const Output& output) {
    // Example: truncate false gives O_WRONLY | O_CREAT | O_APPEND, so earlier text stays and the
    // child's lines go after it.
    return O_WRONLY | O_CREAT | (output.truncate ? O_TRUNC : O_APPEND);
}

// SIGPIPE held back while this thread writes to a pipe whose reader may be gone: the write
// then fails with EPIPE instead of ending the process. A SIGPIPE our write raised is taken off
// again before the mask is restored.
class QuietPipeSignal {
  public:
    QuietPipeSignal() {
        sigemptyset(&pipeSignal_);
        sigaddset(&pipeSignal_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE already pending before this write is not ours to take off later.
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        // Blocks the signal for this thread only; the previous mask is kept so it can be restored
        // exactly.
        pthread_sigmask(SIG_BLOCK, &pipeSignal_, &previous_);
    }
    ~QuietPipeSignal() {
        // Only a SIGPIPE this guard's write raised is taken. A zero time-out makes sigtimedwait
        // remove the pending signal without waiting, and it is retried only when interrupted.
        if (raised_ && !wasPending_) {
            const timespec noWait{0, 0};
            while (sigtimedwait(&pipeSignal_, nullptr, &noWait) < 0 && errno == EINTR) {
            }
        }
        // Restored last: unblocking while our SIGPIPE was still pending would deliver it.
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    void raised() { raised_ = true; }

  private:
    sigset_t pipeSignal_;
    sigset_t previous_;
    bool wasPending_ = false;
    bool raised_ = false;
};

}  // namespace

int exitStatusOf(int waitStatus) {
    // Example: exit 3 gives 3, and SIGKILL gives 128 + 9 = 137. Any other status gives -1.
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

ChildProcess::ChildProcess(ChildOptions options) {
    // Both checks come before any descriptor is made, so bad options leave nothing to close.
    if (options.arguments.empty()) throw std::invalid_argument("a child process needs a program");
    if (options.output.kind == Output::Kind::standardOutput) {
        throw std::invalid_argument("standard output cannot go to itself");
    }
    // Closes whatever is still in it when the constructor leaves, whether by a throw or at its
    // end.
    Descriptors fds;
    if (options.input == Input::pipe) makePipe(fds.inputRead, fds.inputWrite);
    if (options.output.kind == Output::Kind::capture) makePipe(fds.outputRead, fds.outputWrite);
    // Standard error goes to a file rather than a pipe: the file takes whatever the child writes
    // without being read, and errorText() reads it back from the start.
    if (options.error.kind == Output::Kind::capture) fds.errors = anonymousFile();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // posix_spawn runs the file actions in the child in the order they were added.
    switch (options.input) {
        case Input::nothing:
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
            break;
        case Input::pipe:
            posix_spawn_file_actions_adddup2(&actions, fds.inputRead, 0);
            break;
        case Input::parent:
            break;
    }
    const auto direct = [&](const Output& output, int stream, int captured) {
        switch (output.kind) {
            case Output::Kind::parent:
                break;
            case Output::Kind::nowhere:
                posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", O_WRONLY, 0);
                break;
            case Output::Kind::capture:
                posix_spawn_file_actions_adddup2(&actions, captured, stream);
                break;
            case Output::Kind::file:
                posix_spawn_file_actions_addopen(&actions, stream, output.path.c_str(),
                                                 openFlags(output), 0600);
                break;
            case Output::Kind::standardOutput:
                // The child's descriptor 1 is copied as the earlier actions have left it.
                posix_spawn_file_actions_adddup2(&actions, 1, stream);
                break;
        }
    };
    // Output before error, so that sameAsStandardOutput follows descriptor 1 to its new target:
    // with a captured output, both reach the same pipe.
    direct(options.output, 1, fds.outputWrite);
    direct(options.error, 2, fds.errors);
    // dup2 onto itself clears close-on-exec (glibc 2.29 and later, POSIX 2024): the lent
    // descriptor survives the exec under its own number.
    for (int fd : options.inheritedDescriptors) posix_spawn_file_actions_adddup2(&actions, fd, fd);

    // The child starts with no blocked signals and SIGPIPE at its default, whatever the test
    // or tool did to its own.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The two sets take effect only with these flags.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // Copied because pointers() needs mutable strings; both vectors must outlive the posix_spawn
    // call that reads argv and envp.
    std::vector<std::string> arguments = options.arguments;
    std::vector<std::string> environment = mergedEnvironment(options.environment);
    const auto argv = pointers(arguments);
    const auto envp = pointers(environment);
    // argv[0] is used as the path as given. posix_spawn returns an error number instead of setting
    // errno, so result is what feeds systemError.
    const int result =
        ::posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        pid_ = -1;
        throw std::runtime_error(systemError("cannot start " + options.arguments[0], result));
    }

    // The ends this process keeps are taken out of fds. Its destructor then closes the child's
    // ends here, without which the output pipe would never report end of file to fill().
    input_ = std::exchange(fds.inputWrite, -1);
    output_ = std::exchange(fds.outputRead, -1);
    errors_ = std::exchange(fds.errors, -1);
    // With no captured output there is nothing to read, so readLine and readAll return at once.
    outputEnded_ = output_ < 0;
    // O_NONBLOCK is set on this process's end, an open file separate from the child's end of the
    // same pipe. The child still blocks as usual, while write() and fill() here get EAGAIN and
    // wait with poll() under their own bounds.
    if (input_ >= 0) ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) | O_NONBLOCK);
    if (output_ >= 0) ::fcntl(output_, F_SETFL, ::fcntl(output_, F_GETFL) | O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
    // A set status_ means the child was reaped; a positive pid_ means one was started.
    if (pid_ > 0 && !status_) stop();
    closeIfOpen(input_);
    closeIfOpen(output_);
    closeIfOpen(errors_);
}

bool ChildProcess::running() {
    // reap() collects the status on the way, so a child that has ended is reaped by this check.
    return !reap();
}

bool ChildProcess::write(std::string_view bytes) {
    if (input_ < 0) return false;
    QuietPipeSignal quiet;
    // One bound for the whole write, not for each chunk.
    const auto deadline = Clock::now() + 10s;  // a child that stopped reading is as good as gone
    while (!bytes.empty()) {
        // A full pipe gives EAGAIN. After a partial write, the bytes written are taken off the
        // front and the rest is tried again.
        const ssize_t wrote = ::write(input_, bytes.data(), bytes.size());
        if (wrote > 0) {
            bytes.remove_prefix(static_cast<size_t>(wrote));
            continue;
        }
        if (wrote < 0 && errno == EINTR) continue;
        // poll() waits for room until the shared deadline, and an interrupted poll counts as a
        // retry. With no time left, or any other poll error, the loop falls through and the input
        // is given up.
        if (wrote < 0 && errno == EAGAIN) {
            pollfd room{input_, POLLOUT, 0};
            const int left = pollMilliseconds(deadline - Clock::now());
            if (left > 0 && (::poll(&room, 1, left) >= 0 || errno == EINTR)) continue;
        }
        // EPIPE means the reader is gone; the guard then removes the SIGPIPE this write raised.
        if (wrote < 0 && errno == EPIPE) quiet.raised();
        // Every failure closes the input, so later writes return false at once.
        closeInput();
        return false;
    }
    return true;
}

void ChildProcess::closeInput() {
    closeIfOpen(input_);
}

bool ChildProcess::fill(std::chrono::milliseconds timeout) {
    // After the end, nothing more can come.
    if (outputEnded_) return false;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        pollfd ready{output_, POLLIN, 0};
        // Waits only for the first bytes. A hang-up with nothing left also makes the descriptor
        // ready, and read then reports end of file.
        const int polled = ::poll(&ready, 1, pollMilliseconds(deadline - Clock::now()));
        if (polled < 0 && errno == EINTR) continue;
        // A time-out (0) or a poll error: nothing read.
        if (polled <= 0) return false;
        break;
    }
    bool got = false;
    // Drains all that is there now, 4096 bytes at a time, until EAGAIN says the pipe is empty.
    for (;;) {
        char chunk[4096];
        const ssize_t n = ::read(output_, chunk, sizeof chunk);
        if (n > 0) {
            pending_.append(chunk, static_cast<size_t>(n));
            got = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // got is false when poll reported ready but the read found nothing.
        if (n < 0 && errno == EAGAIN) return got;
        outputEnded_ = true;  // end of file, or an error that ends reading just the same
        closeIfOpen(output_);
        // True at the end, even when this call read nothing.
        return true;
    }
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Whole lines already buffered come first, even after the output has ended. Example:
        // pending_ holding "a\nb" returns "a" and keeps "b".
        const size_t newline = pending_.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            return line;
        }
        if (outputEnded_) {
            if (pending_.empty()) return std::nullopt;
            // The last line without a newline, returned once; the next call finds pending_ empty
            // and returns nothing.
            return std::exchange(pending_, {});
        }
        const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
        // fill() can return false before the deadline when it found the pipe ready but empty, and
        // the loop then goes on while time remains. A zero time-out still polls once without
        // waiting.
        if (!fill(std::chrono::ceil<milliseconds>(left)) && Clock::now() >= deadline) {
            return std::nullopt;
        }
    }
}

std::optional<std::string> ChildProcess::readLineMatching(
    const std::function<bool(const std::string&)>& match, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
        // Each read gets only what is left of the whole time-out; lines that do not match are
        // dropped.
        auto line = readLine(std::chrono::ceil<milliseconds>(left));
        // Nothing at the time-out or at the end of output, so a child that ends without the line
        // ends the wait at once.
        if (!line) return std::nullopt;
        if (match(*line)) return line;
    }
}

std::optional<std::string> ChildProcess::readLineStartingWith(std::string_view prefix,
                                                              std::chrono::milliseconds timeout) {
    // The lambda copies the string_view, and it is used only during this call.
    return readLineMatching([prefix](const std::string& line) { return line.starts_with(prefix); },
                            timeout);
}

std::string ChildProcess::readAll(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // Each fill() waits at most the time left. What was gathered is returned even when the
    // deadline cut it short, and pending_ is left empty.
    while (!outputEnded_) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) break;
        fill(std::chrono::ceil<milliseconds>(left));
    }
    return std::exchange(pending_, {});
}

std::string ChildProcess::errorText() const {
    // Empty unless standard error was captured.
    if (errors_ < 0) return {};
    std::string text;
    char chunk[4096];
    for (off_t at = 0;;) {
        // pread from offset 0 on each call returns all that has been written so far. It leaves the
        // file offset, which the child's descriptor shares, where the child writes.
        const ssize_t n = ::pread(errors_, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR) continue;
        // Zero is the end of what the child has written so far; an error also ends the text.
        if (n <= 0) break;
        text.append(chunk, static_cast<size_t>(n));
        at += n;
    }
    return text;
}

bool ChildProcess::reap() {
    // Once collected, the status is kept and waitpid is not called again.
    if (status_) return true;
    // No child: counts as ended.
    if (pid_ <= 0) return true;
    int status = 0;
    pid_t done;
    do {
        // WNOHANG never blocks; 0 means the child still runs.
        done = ::waitpid(pid_, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == pid_) {
        status_ = exitStatusOf(status);
        return true;
    }
    if (done < 0) {  // not our child any more (someone else reaped it)
        // -1 is kept as its status, so the child counts as ended.
        status_ = -1;
        return true;
    }
    return false;
}

std::optional<int> ChildProcess::exitStatus() {
    reap();
    return status_;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // The pauses grow 1, 2, 4, 8, 16, then 20 ms each, and never sleep past the deadline.
    auto pause = 1ms;
    while (!reap()) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return std::nullopt;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, left));
        pause = std::min(pause * 2, 20ms);
    }
    return status_;
}

int ChildProcess::stop(std::chrono::milliseconds grace) {
    if (reap()) return *status_;
    // The input is closed first, so a child waiting on its input sees the end of it.
    closeInput();
    ::kill(pid_, SIGTERM);
    // Nothing within the grace period: SIGKILL follows.
    if (const auto status = wait(grace)) return *status;
    ::kill(pid_, SIGKILL);
    // SIGKILL cannot be refused; the bound only guards against a process stuck in the kernel.
    if (const auto status = wait(30s)) return *status;
    // Still not reaped after 30 s.
    return -1;
}

void ChildProcess::kill() {
    // Only a child not yet reaped is signalled: once reaped, its pid may belong to another
    // process.
    if (!reap()) ::kill(pid_, SIGKILL);
}

}  // namespace jov::process
