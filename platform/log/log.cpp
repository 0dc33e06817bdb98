// The handler, or standard error, behind one lock.
#include "platform/log/log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>

namespace jov::logging {

namespace {

// Constant-initialised and trivially destroyed: usable from the constructors and destructors
// of any other global object of the library, whatever their order.
constinit std::mutex handlerLock;
constinit Handler handler = nullptr;
constinit void* handlerContext = nullptr;

}  // namespace

void setHandler(Handler newHandler, void* context) noexcept {
    try {
        std::lock_guard guard(handlerLock);
        handler = newHandler;
        handlerContext = context;
    } catch (...) {  // std::mutex::lock throws only on a broken system
    }
}

void write(Level level, std::string_view line) noexcept {
    char text[kMaxLineBytes + 2];
    const size_t length = std::min(line.size(), kMaxLineBytes);
    std::memcpy(text, line.data(), length);
    try {
        std::lock_guard guard(handlerLock);
        if (handler != nullptr) {
            text[length] = '\0';
            handler(handlerContext, static_cast<int>(level), text);
            return;
        }
    } catch (...) {  // a handler that throws loses its line, not the process
        return;
    }
    // One write of the whole line: lines of different threads do not mix on the terminal.
    text[length] = '\n';
    std::fwrite(text, 1, length + 1, stderr);
}

void writef(Level level, const char* format, ...) noexcept {
    char text[kMaxLineBytes + 1];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0) return;
    write(level, std::string_view(text, std::min(static_cast<size_t>(length), kMaxLineBytes)));
}

void logCurrentException(const char* where) noexcept {
    try {
        throw;
    } catch (const std::exception& exception) {
        writef(Level::error, "%s failed: %s", where, exception.what());
    } catch (...) {
        writef(Level::error, "%s failed: an unknown exception", where);
    }
}

}  // namespace jov::logging
