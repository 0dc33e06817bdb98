// Log lines of the engines and the platform layers: one line with its level goes to the
// handler the host has set, or to standard error. Every shared library links its own copy of
// this, so each has its own handler, set through an export with the library's own name
// (WvSpeech_SetLogHandler, WvVideo_SetLogHandler, ...): one shared name would collide in a
// program that links two libraries.
#pragma once

#include <cstddef>
#include <string_view>

namespace jov::logging {

// The numbers the C exports pass to the host's handler.
enum class Level : int { error = 0, warning = 1, info = 2 };

// The host's handler: one whole line, without a newline, from whichever thread logs. Calls are
// one at a time. It must not throw, and must not set the handler from inside.
using Handler = void (*)(void* context, int level, const char* line);

// Sets the handler; null goes back to standard error. Once it returns, the previous handler is
// called no more, so the host may free its context.
void setHandler(Handler handler, void* context) noexcept;

// Lines longer than this are cut to it.
constexpr size_t kMaxLineBytes = 1000;

void write(Level level, std::string_view line) noexcept;
void writef(Level level, const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));

// Logs the exception being handled as an error "<where> failed: <what>". Only inside a catch.
void logCurrentException(const char* where) noexcept;

}  // namespace jov::logging
