// A jov-headless process driven by a test.
#include "client/headless/tests/e2e/headless_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <sstream>

namespace jov::headless::testing {

namespace {

using Clock = std::chrono::steady_clock;

std::string text(const QJsonValue& value) {
    return value.toString().toStdString();
}

// Each entry is read as an [id, name] array, in the order the dump gave them.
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

// Nothing is returned only when the text is not a JSON object; a missing key leaves its field
// empty. The title and hostName in the dump are not kept, and each room's three fields are joined
// with "|".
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

namespace {

// The program path goes first as argv[0]. Stdin is a pipe so that send can write commands, and
// stderr is captured for transcript.
process::ChildOptions headlessOptions(const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& environment) {
    process::ChildOptions options;
    options.arguments = {headlessProgram()};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.environment = environment;
    options.input = process::Input::pipe;
    options.error = process::Output::capture();
    return options;
}

}  // namespace

HeadlessProcess::HeadlessProcess(std::string name, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment)
    : name_(std::move(name)), child_(headlessOptions(arguments, environment)) {}

// The kill comes first, so the wait normally ends as soon as the output closes, and the child is
// reaped before child_ is destroyed.
HeadlessProcess::~HeadlessProcess() {
    kill();
    wait(10s);
}

void HeadlessProcess::send(const std::string& line) {
    // A client that has gone takes nothing; waiting for its lines will tell.
    child_.write(line + "\n");
}

// Only the first line waits up to the time-out; the lines already there are then taken with
// zero-wait reads, so one call can collect many lines.
bool HeadlessProcess::pump(std::chrono::milliseconds timeout) {
    auto line = child_.readLine(timeout);
    if (!line) return false;
    do {
        lines_.push_back(std::move(*line));
    } while ((line = child_.readLine(0ms)));
    return true;
}

// Everything already pending is taken first, so the index returned is where the output of a
// command sent next will begin.
size_t HeadlessProcess::mark() {
    while (pump(0ms)) {
    }
    return lines_.size();
}

std::optional<std::string> HeadlessProcess::waitFor(
    const std::function<bool(const std::string&)>& match, size_t from,
    std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    size_t next = from;
    mark();  // what has already arrived counts, also with no time to wait
    for (;;) {
        // next is kept across rounds, so each line is tested once and the earliest match at or
        // after `from` is the one returned.
        for (; next < lines_.size(); ++next) {
            if (match(lines_[next])) return lines_[next];
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms) return std::nullopt;
        // Each round waits at most 100 ms, so the deadline is checked often. When nothing came and
        // the output has ended, one last scan covers the lines not yet tested.
        if (!pump(std::min<std::chrono::milliseconds>(left, 100ms)) && child_.outputEnded()) {
            // A process whose output has ended (it has gone) prints nothing more.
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

std::optional<ClientState> HeadlessProcess::dump() {
    // Marking before sending keeps an earlier dump line from being taken as the answer; substr(5)
    // drops the "dump " prefix.
    const size_t from = mark();
    send("dump");
    const auto line = waitForPrefix("dump ", from, 10s);
    if (!line) return std::nullopt;
    return parseDump(line->substr(5));
}

void HeadlessProcess::kill() {
    child_.kill();
}

std::optional<int> HeadlessProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // Its output is read meanwhile: a client blocked on a full pipe would never end.
    while (!child_.outputEnded() && child_.running()) {
        if (Clock::now() >= deadline) return std::nullopt;
        pump(20ms);
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The remaining time is clamped at zero, so child_.wait never gets a negative time-out. The
    // mark afterwards collects the last lines printed.
    const auto status = child_.wait(std::max(left, 0ms));
    mark();
    return status;
}

// The lines are collected first, so the transcript also holds whatever arrived since the last
// wait.
std::string HeadlessProcess::transcript() {
    mark();
    std::ostringstream out;
    out << "---- " << name_ << " printed:\n";
    for (const auto& line : lines_) out << "  " << line << "\n";
    const std::string err = child_.errorText();
    if (!err.empty()) out << "---- " << name_ << " stderr:\n" << err;
    return out.str();
}

}  // namespace jov::headless::testing

namespace jov::headless::testing {

// Each entry in /proc/<pid>/task is one thread. When the directory cannot be read, as once the
// process has gone, the error code turns the count into 0.
size_t HeadlessProcess::threadCount() const {
    std::error_code gone;
    const std::filesystem::directory_iterator tasks(
        "/proc/" + std::to_string(child_.pid()) + "/task", gone);
    return gone ? 0 : static_cast<size_t>(std::distance(tasks, {}));
}

}  // namespace jov::headless::testing
