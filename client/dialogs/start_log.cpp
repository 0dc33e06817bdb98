// The start log: the line format and appending to the kept-open file.
#include "client/dialogs/start_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "client/workspace/texts.h"

namespace jov::client {

// The line always ends in "\r\n". The 19-character stamp for a four-digit year fits easily in 64
// bytes, and strftime would return 0 if it did not fit.
std::string startLogLine(const std::tm& local) {
    std::array<char, 64> stamp{};
    const size_t length = std::strftime(stamp.data(), stamp.size(), "%Y:%m:%d:%H:%M:%S", &local);
    return "today is " + std::string(stamp.data(), length) + "\r\n";
}

// localtime_r fills a local tm instead of sharing a static buffer.
std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

StartLog::~StartLog() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

bool StartLog::open(const std::filesystem::path& file) {
    // A log that is already open returns true, and the path given is not used. This is what makes
    // the log open once per run.
    if (descriptor_ >= 0) return true;
    // An existing file is opened as it is; only a missing one is created.
    descriptor_ = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    // Only after opening the existing file fails is it created, with mode 0644 as the umask
    // allows.
    if (descriptor_ < 0) descriptor_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    return descriptor_ >= 0;
}

bool StartLog::appendStart(const std::tm& local) {
    if (descriptor_ < 0) return false;
    const std::string line = startLogLine(local);
    // The file is not opened in append mode, so it seeks to the current end before each line.
    if (::lseek(descriptor_, 0, SEEK_END) < 0) return false;
    size_t written = 0;
    // Loops over partial writes and retries a call broken by a signal.
    while (written < line.size()) {
        const ssize_t n = ::write(descriptor_, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

void writeStartLine(StartLog& log, const std::filesystem::path& file, const std::tm& local,
                    Prompts& prompts) {
    if (!log.open(file)) {
        prompts.tell(gbk("创建日志文件失败"));
        return;
    }
    // The result is not checked, so a failed write shows no message.
    log.appendStart(local);
}

}  // namespace jov::client
