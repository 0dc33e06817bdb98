// A one-shot HTTP GET on loopback.
#include "server/admin_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace jov::server {

namespace {

// An answer larger than this is not the endpoint's.
constexpr size_t kMaxReplyBytes = 64 * 1024 * 1024;

// Owns the socket for one call: the destructor closes it on every return path below, failure paths
// included, and skips an fd of -1 left by a failed socket().
struct Socket {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::optional<AdminReply> fetchAdminPage(uint16_t port, const std::string& path,
                                         std::string& error) {
    Socket socket;
    // Ten seconds for each send and each receive, so a server that accepts the connection but
    // never answers makes recv fail instead of blocking the command.
    const timeval limit{10, 0};
    ::setsockopt(socket.fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(socket.fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket.fd < 0 ||
        ::connect(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = "cannot reach the server's admin endpoint on 127.0.0.1 port " +
                std::to_string(port) + ": " + std::strerror(errno) +
                " (is the server running, with admin_port set?)";
        return std::nullopt;
    }
    // HTTP/1.0 so the server closes the connection after its answer; the read loop below takes
    // that end of stream as the end of the reply.
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (::send(socket.fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        error = "the admin endpoint did not take the request";
        return std::nullopt;
    }
    std::string reply;
    char buffer[16384];
    // Reads until the peer closes; once more than kMaxReplyBytes have been collected, the next
    // chunk ends the call with an error instead of growing the string further.
    for (;;) {
        const ssize_t got = ::recv(socket.fd, buffer, sizeof buffer, 0);
        if (got == 0) break;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || reply.size() > kMaxReplyBytes) {
            error = "the admin endpoint did not answer in time";
            return std::nullopt;
        }
        reply.append(buffer, static_cast<size_t>(got));
    }
    int status = 0;
    const size_t bodyStart = reply.find("\r\n\r\n");
    // The status is the number after "HTTP/1.x", as 200 in "HTTP/1.1 200 OK"; the body is
    // everything after the first blank line, which must be present.
    if (std::sscanf(reply.c_str(), "HTTP/1.%*d %d", &status) != 1 ||
        bodyStart == std::string::npos) {
        error = "the admin endpoint answered something that is not HTTP";
        return std::nullopt;
    }
    return AdminReply{status, reply.substr(bodyStart + 4)};
}

std::string metricSamples(const std::string& exposition) {
    std::string out;
    size_t start = 0;
    while (start < exposition.size()) {
        size_t end = exposition.find('\n', start);
        if (end == std::string::npos) end = exposition.size();
        // Keeps each non-empty line not starting with '#': "# HELP x\nx 3\n\n" gives "x 3\n", and
        // a last line without a newline gets one.
        if (exposition[start] != '#' && end > start) {
            out.append(exposition, start, end - start).push_back('\n');
        }
        start = end + 1;
    }
    return out;
}

}  // namespace jov::server
