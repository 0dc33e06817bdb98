// Log lines on stderr.
#include "server/log_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/text/fields.h"
#include "platform/text/gbk.h"

namespace jov::server {

namespace {

// Atomic because setLogLevel and writeLogLine may run on different threads.
std::atomic<LogLevel> gLevel{LogLevel::Info};

struct LevelName {
    LogLevel level;
    const char* name;
    int syslogPriority;
};
// Indexed by the enum's value in entryOf, so the order here must match LogLevel's declaration; the
// numbers are syslog's err, warning, info and debug priorities.
constexpr LevelName kLevels[] = {{LogLevel::Error, "error", 3},
                                 {LogLevel::Warning, "warning", 4},
                                 {LogLevel::Info, "info", 6},
                                 {LogLevel::Debug, "debug", 7}};

const LevelName& entryOf(LogLevel level) {
    return kLevels[static_cast<int>(level)];
}

// systemd sets JOURNAL_STREAM to the device and inode of the stream it connected to stderr;
// only when stderr is still that stream do the priorities belong in front.
bool stderrIsJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    unsigned long long device = 0, inode = 0;
    // The variable reads "device:inode"; if it is absent or has another shape, lines get time
    // stamps.
    if (!stream || std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
    struct stat info {};
    // If stderr was redirected after systemd set the variable, device or inode differ and the
    // local-time format is used.
    return fstat(STDERR_FILENO, &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

}  // namespace

// Exact, case-sensitive match: "Info" gives nullopt.
std::optional<LogLevel> logLevelFrom(std::string_view name) {
    for (const LevelName& entry : kLevels) {
        if (name == entry.name) return entry.level;
    }
    return std::nullopt;
}

const char* logLevelName(LogLevel level) {
    return entryOf(level).name;
}

void setLogLevel(LogLevel level) {
    gLevel.store(level);
}

LogLevel logLevel() {
    return gLevel.load();
}

std::string printable(std::string_view gbk) {
    // The input is cut to 80 bytes before conversion, so the UTF-8 result may be longer than 80
    // bytes.
    std::string out = text::gbkToUtf8(text::cutToBytes(gbk, 80));
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        // Newlines, carriage returns and other controls become '?', so a client cannot start a new
        // log line; bytes of 0x80 and above, UTF-8 sequences, stay.
        if (byte < 0x20 || byte == 0x7f) c = '?';
    }
    return out;
}

std::string formatLogLine(LogLevel level, const std::string& line, bool forJournal) {
    // Error and Warning sort first in the enum, so `Warning, "x"` yields "warning: x" and Info
    // lines carry no word.
    const std::string marked =
        level <= LogLevel::Warning ? std::string(logLevelName(level)) + ": " + line : line;
    if (forJournal) {
        // The journal adds its own time, so only the priority goes in front: Info gives
        // "<6>jov-server: ...".
        return "<" + std::to_string(entryOf(level).syslogPriority) + ">jov-server: " + marked +
               "\n";
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    // The stamp is 19 characters, well inside 32; strftime returns 0 if it did not fit, which
    // would leave an empty stamp.
    const size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(stamp, length) + " jov-server: " + marked + "\n";
}

void writeLogLine(LogLevel level, const std::string& line) {
    // Higher enum values are chattier: at Info, Debug lines are dropped.
    if (level > gLevel.load()) return;
    // Decided once, on the first line written; later changes to stderr or the variable are not
    // seen.
    static const bool journal = stderrIsJournal();
    const std::string whole = formatLogLine(level, line, journal);
    // One write per line, so lines of concurrent writers never interleave.
    size_t done = 0;
    while (done < whole.size()) {
        // A short write resumes where it stopped; on an error or a zero return the rest of the
        // line is dropped.
        const ssize_t wrote = ::write(STDERR_FILENO, whole.data() + done, whole.size() - done);
        if (wrote <= 0) break;
        done += static_cast<size_t>(wrote);
    }
}

}  // namespace jov::server
