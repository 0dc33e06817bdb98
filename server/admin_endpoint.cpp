// The admin endpoint's sockets.
#include "server/admin_endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "server/http_request.h"

namespace jov::server {

// One accepted connection: the bytes read so far, then the answer still to be sent, and the timer
// that closes the connection after kAdminRequestTime whatever state it is in.
struct AdminEndpoint::Request {
    std::string received;
    std::string unsent;  // the answer, once there is one
    EventLoop::TimerId deadline = 0;
};

AdminEndpoint::AdminEndpoint(EventLoop& loop, Pages pages, Logger log)
    : loop_(loop), pages_(std::move(pages)), log_(std::move(log)) {}

// finish erases each entry it closes, so this loop ends; it also cancels each request's timer, so
// none fires on a destroyed endpoint.
AdminEndpoint::~AdminEndpoint() {
    while (!requests_.empty()) finish(requests_.begin()->first);
    if (listener_ >= 0) {
        loop_.unwatch(listener_);
        ::close(listener_);
    }
}

bool AdminEndpoint::start(uint16_t port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Loopback only, whatever the protocol listens on: the figures and the list of who is
    // online are for the machine's administrators, not for the network.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        log_("cannot open the admin endpoint on 127.0.0.1 port " + std::to_string(port) + ": " +
             std::strerror(errno));
        // On any failure the endpoint is left with no listener, so the destructor has nothing to
        // unwatch or close.
        if (listener_ >= 0) ::close(listener_);
        listener_ = -1;
        return false;
    }
    // With port 0 the kernel picks a free port; getsockname read back the one bound, which port()
    // then reports.
    port_ = ntohs(address.sin_port);
    loop_.watch(listener_, EPOLLIN, [this](uint32_t) { onAcceptable(); });
    return true;
}

void AdminEndpoint::onAcceptable() {
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;  // drained, or out of descriptors: the next turn tries again
        // Connections beyond the limit are accepted and closed at once, so they leave the backlog
        // instead of waiting in it.
        if (requests_.size() >= kMaxAdminConnections) {
            ::close(fd);
            continue;
        }
        auto request = std::make_unique<Request>();
        // The deadline starts at accept, so it bounds reading the request and sending the answer
        // together.
        request->deadline = loop_.after(kAdminRequestTime, [this, fd] { finish(fd); });
        requests_.emplace(fd, std::move(request));
        loop_.watch(fd, EPOLLIN, [this, fd](uint32_t events) { onEvents(fd, events); });
    }
}

void AdminEndpoint::onEvents(int fd, uint32_t events) {
    const auto found = requests_.find(fd);
    if (found == requests_.end()) return;
    Request& request = *found->second;
    // A request with an answer pending is in its sending phase: each writable event sends what the
    // socket takes, and the connection closes once all is sent or the send fails.
    if (!request.unsent.empty()) {
        const ssize_t wrote =
            ::send(fd, request.unsent.data(), request.unsent.size(), MSG_NOSIGNAL);
        if (wrote < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (wrote <= 0) return finish(fd);
        request.unsent.erase(0, static_cast<size_t>(wrote));
        if (request.unsent.empty()) finish(fd);
        return;
    }
    // EPOLLHUP and EPOLLERR also go on to recv, whose 0 or error then closes the connection.
    if ((events & (EPOLLIN | EPOLLHUP | EPOLLERR)) == 0) return;
    char buffer[2048];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (got <= 0) return finish(fd);
    request.received.append(buffer, static_cast<size_t>(got));
    // All of `received` is parsed again after each read, so a request head split over several
    // reads is found once its last part arrives.
    const RequestHead head = readRequestHead(request.received);
    using Status = RequestHead::Status;
    switch (head.status) {
        case Status::Incomplete:
            return;
        case Status::Bad:
            return answer(fd, request, httpAnswer(400, "text/plain", "bad request\n"));
        case Status::TooLarge:
            return answer(fd, request, httpAnswer(431, "text/plain", "request too large\n"));
        case Status::MethodNotAllowed:
            return answer(fd, request, httpAnswer(405, "text/plain", "only GET and HEAD\n"));
        case Status::Complete:
            break;
    }
    const std::optional<AdminPage> page = pages_(head.path);
    // head.headOnly is passed on to httpAnswer for HEAD requests, on found and unknown paths
    // alike.
    answer(fd, request,
           page ? httpAnswer(page->status, page->contentType, page->body, head.headOnly)
                : httpAnswer(404, "text/plain", "not found\n", head.headOnly));
}

void AdminEndpoint::answer(int fd, Request& request, const std::string& text) {
    // `received` is cleared because this request is not read again; with the watch on EPOLLOUT,
    // onEvents runs only when the socket can take more.
    request.unsent = text;
    request.received.clear();
    // The answer goes out as the socket takes it; nothing more is read from this client.
    loop_.change(fd, EPOLLOUT);
}

// A second call for the same fd finds no entry and does nothing, so the deadline timer and
// onEvents may both end the same request.
void AdminEndpoint::finish(int fd) {
    const auto found = requests_.find(fd);
    if (found == requests_.end()) return;
    loop_.cancel(found->second->deadline);
    loop_.unwatch(fd);
    ::close(fd);
    requests_.erase(found);
}

}  // namespace jov::server
