// A jov-headless process driven by a test.
#include "tools/headless/tests/e2e/headless_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace jov::headless::testing {

namespace {

using Clock = std::chrono::steady_clock;

std::string text(const QJsonValue& value) {
    return value.toString().toStdString();
}

std::vector<std::pair<std::string, std::string>> pairs(const QJsonValue& value) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const QJsonValue& entry : value.toArray()) {
        const QJsonArray pair = entry.toArray();
        out.emplace_back(text(pair.at(0)), text(pair.at(1)));
    }
    return out;
}

}  // namespace

std::string headlessProgram() {
    return JOV_HEADLESS_PROGRAM;
}

std::optional<ClientState> parseDump(const std::string& json) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    ClientState state;
    state.role = text(object["role"]);
    state.host = text(object["host"]);
    state.online = pairs(object["online"]);
    state.members = pairs(object["members"]);
    for (const QJsonValue& room : object["rooms"].toArray()) {
        const QJsonArray fields = room.toArray();
        state.rooms.push_back(text(fields.at(0)) + "|" + text(fields.at(1)) + "|" +
                              text(fields.at(2)));
    }
    for (const QJsonValue& id : object["wired"].toArray()) state.wired.push_back(text(id));
    return state;
}

HeadlessProcess::HeadlessProcess(std::string name, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment)
    : name_(std::move(name)) {
    // The child's stderr goes to a named file rather than a pipe, so transcript can read it at any
    // time without draining it; mkstemp only reserves a unique name here, and the spawned child
    // opens the file again for appending.
    char pattern[] = "/tmp/jov-headless-err-XXXXXX";
    const int errorFd = ::mkstemp(pattern);
    if (errorFd < 0) throw std::runtime_error("cannot make a temporary file");
    ::close(errorFd);
    errorPath_ = pattern;

    int out[2], in[2];
    // Both pipes are close-on-exec, so the child keeps only the copies made on descriptors 0 and
    // 1, because dup2 clears the flag on the copy; otherwise the child would also inherit the
    // write end of its own stdin, and closing input_ would not give it end of file.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make pipes");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath_.c_str(), O_WRONLY | O_APPEND, 0600);

    std::vector<std::string> argv = {headlessProgram()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argPointers;
    for (auto& a : argv) argPointers.push_back(a.data());
    argPointers.push_back(nullptr);

    // Inherited variables are keyed by name and then overridden by the caller's entries, so
    // "PATH=/x" in environment replaces the inherited PATH rather than adding a second one.
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        variables[entry.substr(0, entry.find('='))] = entry;
    }
    for (const auto& entry : environment) variables[entry.substr(0, entry.find('='))] = entry;
    std::vector<std::string> envStrings;
    for (const auto& [key, entry] : variables) envStrings.push_back(entry);
    std::vector<char*> envPointers;
    for (auto& e : envStrings) envPointers.push_back(e.data());
    envPointers.push_back(nullptr);

    // posix_spawn does not search PATH, so argv[0] must be a usable path as it stands.
    const int result = ::posix_spawn(&pid_, argPointers[0], &actions, nullptr, argPointers.data(),
                                     envPointers.data());
    // The parent closes its copies of the child's ends, so end of file on output_ means the
    // child's stdout has really closed.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    if (result != 0) {
        ::close(out[0]);
        ::close(in[1]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    output_ = out[0];
    input_ = in[1];
    ::fcntl(output_, F_SETFL, ::fcntl(output_, F_GETFL) | O_NONBLOCK);
}

HeadlessProcess::~HeadlessProcess() {
    // A process not yet reaped is killed and waited for up to ten seconds so it does not outlive
    // the test; the stderr file is removed in every case.
    if (!status_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait(10s);
    }
    if (output_ >= 0) ::close(output_);
    if (input_ >= 0) ::close(input_);
    ::unlink(errorPath_.c_str());
}

void HeadlessProcess::send(const std::string& line) {
    const std::string bytes = line + "\n";
    size_t done = 0;
    // A pipe write may take only part of the bytes, so it loops until the whole line including its
    // newline is written.
    while (done < bytes.size()) {
        const ssize_t n = ::write(input_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;  // it has gone; waiting for its lines will tell
        done += static_cast<size_t>(n);
    }
}

// Waits up to timeout, then does a single read of at most 8192 bytes; complete lines go to lines_
// and an unfinished tail stays in partial_ until its newline arrives, so reading "a\nb" adds "a"
// and keeps "b". Returns false on timeout, end of file or error.
bool HeadlessProcess::pump(std::chrono::milliseconds timeout) {
    pollfd ready{output_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) return false;
    char buffer[8192];
    const ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n <= 0) return false;
    partial_.append(buffer, static_cast<size_t>(n));
    for (size_t end; (end = partial_.find('\n')) != std::string::npos;) {
        lines_.push_back(partial_.substr(0, end));
        partial_.erase(0, end + 1);
    }
    return true;
}

// The returned line count serves as a later from argument, so only lines printed after this point
// are searched.
size_t HeadlessProcess::mark() {
    while (pump(0ms)) {
    }
    return lines_.size();
}

// Pumps in slices of at most 100 ms, so between slices an exited process is noticed through reap
// instead of waiting out the whole timeout.
std::optional<std::string> HeadlessProcess::waitFor(
    const std::function<bool(const std::string&)>& match, size_t from,
    std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    size_t next = from;
    mark();  // what has already arrived counts, also with no time to wait
    for (;;) {
        for (; next < lines_.size(); ++next) {
            if (match(lines_[next])) return lines_[next];
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms) return std::nullopt;
        if (!pump(std::min<std::chrono::milliseconds>(left, 100ms)) && reap()) {
            // A process that ended prints nothing more.
            while (pump(0ms)) {
            }
            for (; next < lines_.size(); ++next) {
                if (match(lines_[next])) return lines_[next];
            }
            return std::nullopt;
        }
    }
}

std::optional<std::string> HeadlessProcess::waitForPrefix(const std::string& prefix, size_t from,
                                                          std::chrono::milliseconds timeout) {
    return waitFor([&](const std::string& line) { return line.starts_with(prefix); }, from,
                   timeout);
}

bool HeadlessProcess::printed(const std::string& prefix, size_t from) {
    mark();
    for (size_t k = from; k < lines_.size(); ++k) {
        if (lines_[k].starts_with(prefix)) return true;
    }
    return false;
}

// The mark is taken before sending, so an older "dump " line cannot be mistaken for this reply;
// the five characters of "dump " are stripped before parsing.
std::optional<ClientState> HeadlessProcess::dump() {
    const size_t from = mark();
    send("dump");
    const auto line = waitForPrefix("dump ", from, 10s);
    if (!line) return std::nullopt;
    return parseDump(line->substr(5));
}

void HeadlessProcess::kill() {
    if (pid_ > 0 && !status_) ::kill(pid_, SIGKILL);
}

bool HeadlessProcess::reap() {
    if (status_) return true;
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    // A death by signal is stored as 128 plus the signal number, as shells report it: SIGKILL (9)
    // becomes 137. Later calls return the stored value without calling waitpid again.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

// Output keeps being read while waiting, so a child blocked on a full stdout pipe can still exit;
// whatever is left is drained after it is reaped.
std::optional<int> HeadlessProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!reap()) {
        if (Clock::now() >= deadline) return std::nullopt;
        pump(20ms);
    }
    while (pump(0ms)) {
    }
    return status_;
}

// Lists every line read since start, not only those after a mark, then the stderr file when it is
// not empty.
std::string HeadlessProcess::transcript() {
    mark();
    std::ostringstream out;
    out << "---- " << name_ << " printed:\n";
    for (const auto& line : lines_) out << "  " << line << "\n";
    std::ifstream errors(errorPath_);
    const std::string err((std::istreambuf_iterator<char>(errors)),
                          std::istreambuf_iterator<char>());
    if (!err.empty()) out << "---- " << name_ << " stderr:\n" << err;
    return out.str();
}

}  // namespace jov::headless::testing
