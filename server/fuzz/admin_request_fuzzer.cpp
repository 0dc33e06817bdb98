// Fuzz target: arbitrary bytes as what a local client sent to the admin endpoint. Checks: no
// crash, a path is taken only from a complete head within the bound, and it is visible ASCII
// starting with '/'.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/http_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace jov::server;
    const std::string_view received(reinterpret_cast<const char*>(data), size);
    const RequestHead head = readRequestHead(received);
    if (head.status != RequestHead::Status::Complete) {
        if (!head.path.empty()) std::abort();
        return 0;
    }
    if (head.path.empty() || head.path.front() != '/' || head.path.size() > kMaxRequestHeadBytes) {
        std::abort();
    }
    for (const char c : head.path) {
        if (c <= 0x20 || c >= 0x7f || c == '?') std::abort();
    }
    return 0;
}
