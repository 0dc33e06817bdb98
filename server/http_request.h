// The little HTTP the admin endpoint speaks: the head of a GET or HEAD request, read from
// bytes that anyone on the machine may send, and the answer. Pure, bounded, no sockets.
#pragma once

#include <string>
#include <string_view>

namespace jov::server {

// A request head longer than this is refused: the endpoint's requests are one short line.
inline constexpr size_t kMaxRequestHeadBytes = 4096;

struct RequestHead {
    enum class Status {
        Incomplete,  // no blank line yet: read more
        Complete,
        Bad,              // 400
        TooLarge,         // 431
        MethodNotAllowed  // 405: only GET and HEAD
    };
    Status status = Status::Incomplete;
    bool headOnly = false;  // HEAD: the answer without its body
    std::string path;       // the target without its query, e.g. "/metrics"
};

// Reads the head from the bytes received so far (they may hold more than the head).
RequestHead readRequestHead(std::string_view received);

// A whole answer that closes the connection, e.g. httpAnswer(200, "text/plain", "ok\n").
std::string httpAnswer(int status, std::string_view contentType, std::string_view body,
                       bool headOnly = false);

}  // namespace jov::server
