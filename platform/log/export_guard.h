// The C boundary of a library: whatever C++ throws inside an extern "C" function (no memory,
// no thread could be started, ...) becomes that function's failure result and a log line. An
// exception must never reach the host: through a C frame it ends the process.
#pragma once

#include <type_traits>
#include <utility>

#include "platform/log/log.h"

namespace jov::logging {

template <typename Body>
std::invoke_result_t<Body> guardExport(const char* where, std::invoke_result_t<Body> failure,
                                       Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        logCurrentException(where);
        return failure;
    }
}

// For functions without a result: the exception is logged and the call does nothing more.
template <typename Body>
void guardExport(const char* where, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
        logCurrentException(where);
    }
}

}  // namespace jov::logging
