// Log lines on stderr.
#include "server/log_text.h"

#include <unistd.h>

#include <ctime>

#include "platform/text/fields.h"
#include "platform/text/gbk.h"

namespace jov::server {

std::string printable(std::string_view gbk) {
    std::string out = text::gbkToUtf8(text::cutToBytes(gbk, 80));
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) c = '?';
    }
    return out;
}

void writeLogLine(const std::string& line) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    const size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    const std::string whole = std::string(stamp, length) + " jov-server: " + line + "\n";
    // One write per line, so lines of concurrent writers never interleave.
    size_t done = 0;
    while (done < whole.size()) {
        const ssize_t wrote = ::write(STDERR_FILENO, whole.data() + done, whole.size() - done);
        if (wrote <= 0) break;
        done += static_cast<size_t>(wrote);
    }
}

}  // namespace jov::server
