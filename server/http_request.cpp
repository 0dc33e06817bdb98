// Reading request heads and writing answers.
#include "server/http_request.h"

namespace jov::server {

namespace {

using Status = RequestHead::Status;

// Every result other than Complete goes out through here alone, so its path stays empty and
// headOnly false; callers and the fuzz target rely on an empty path meaning no usable request.
RequestHead with(Status status) {
    RequestHead head;
    head.status = status;
    return head;
}

// Visible ASCII only: a path is echoed nowhere, but it is compared and may be logged.
bool visible(std::string_view text) {
    // Space, control bytes and DEL fail. Bytes of 0x80 and above fail too: with a signed char they
    // are negative and caught by the first test, with an unsigned one by the second.
    for (const char c : text) {
        if (c <= 0x20 || c >= 0x7f) return false;
    }
    return !text.empty();
}

// Any status not listed still gets a reason phrase, "Error", so the status line is always well
// formed.
const char* reasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
        default:
            return "Error";
    }
}

}  // namespace

RequestHead readRequestHead(std::string_view received) {
    // The head ends at a blank line; bare "\n" line ends are taken too.
    size_t end = received.find("\r\n\r\n");
    const size_t bare = received.find("\n\n");
    if (bare != std::string_view::npos && (end == std::string_view::npos || bare < end)) end = bare;
    if (end == std::string_view::npos) {
        // With no blank line yet, up to 4096 buffered bytes means read more; beyond that the head
        // can never fit.
        return with(received.size() > kMaxRequestHeadBytes ? Status::TooLarge : Status::Incomplete);
    }
    if (end > kMaxRequestHeadBytes) return with(Status::TooLarge);

    // A blank line was found, so a '\n' exists and this line is the request line only.
    std::string_view line = received.substr(0, received.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t firstSpace = line.find(' ');
    const size_t lastSpace = line.rfind(' ');
    // Splitting at the first and the last space puts every inner space into the target, so "GET /a
    // b HTTP/1.1" gets target "/a b", which visible() then refuses.
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace) return with(Status::Bad);
    const std::string_view method = line.substr(0, firstSpace);
    std::string_view target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const std::string_view version = line.substr(lastSpace + 1);
    if (version != "HTTP/1.0" && version != "HTTP/1.1") return with(Status::Bad);
    if (!visible(target) || target.front() != '/') return with(Status::Bad);
    // The method is judged after the version and target, so only an otherwise well-formed line
    // with a method like POST gets 405.
    if (method != "GET" && method != "HEAD") {
        return with(visible(method) ? Status::MethodNotAllowed : Status::Bad);
    }
    // "/metrics?x=1" becomes "/metrics"; the leading '/' survives, so path is never empty.
    target = target.substr(0, target.find('?'));
    RequestHead head = with(Status::Complete);
    head.headOnly = method == "HEAD";
    head.path = std::string(target);
    return head;
}

std::string httpAnswer(int status, std::string_view contentType, std::string_view body,
                       bool headOnly) {
    // Content-Length is the body's size even for HEAD, so a HEAD answer announces what GET would
    // send.
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) + "\r\n";
    out += "Content-Type: " + std::string(contentType) + "\r\n";
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    if (!headOnly) out += body;
    return out;
}

}  // namespace jov::server
