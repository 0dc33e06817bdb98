// One client's TCP connection.
#include "server/client_connection.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "server/log_text.h"

namespace jov::server {

namespace proto = jov::protocol;
// Pacing the blocks goes by the real time, whatever clock the time-outs use.
using RealClock = EventLoop::Clock;

namespace {

// One read takes at most this much; the rest waits for the next turn, so one busy client
// cannot hold the loop. With the leftover of an unfinished command this bounds what one
// connection holds.
constexpr size_t kReadBytes = 64 * 1024;
// A client that does not read its commands is dropped before its queue holds this much.
constexpr size_t kMaxQueuedMemory = 1024 * 1024;
// Unreadable commands forgiven at once, and regained per minute.
constexpr double kGarbageAllowance = 10;
constexpr double kGarbagePerMinute = 10;
// After a block has left the socket, the client gets this long to read it before the next.
constexpr auto kBlockGap = std::chrono::milliseconds(20);
// How often a block that has not left the socket yet is looked at again.
constexpr auto kInFlightRecheck = std::chrono::milliseconds(5);
// A client whose waiting commands have not moved for this long has stopped reading.
constexpr auto kStalledOutput = std::chrono::seconds(30);

bool isReset(int error) {
    return error == ECONNRESET || error == EPIPE;
}

}  // namespace

ClientConnection::ClientConnection(EventLoop& loop, int fd, std::string peer, SessionId session,
                                   Events events, const Clock& clock)
    : loop_(loop),
      fd_(fd),
      session_(session),
      events_(std::move(events)),
      clock_(clock),
      peer_(std::move(peer)),
      connectedAt_(clock.now()),
      lastHeard_(connectedAt_),
      outputMoved_(connectedAt_),
      garbageAllowance_(kGarbageAllowance),
      garbageChecked_(RealClock::now()) {
    loop_.watch(fd_, EPOLLIN, [this](uint32_t events) { onEvents(events); });
}

ClientConnection::~ClientConnection() {
    if (wake_) loop_.cancel(*wake_);
    if (fd_ >= 0) {
        loop_.unwatch(fd_);
        ::close(fd_);
    }
}

void ClientConnection::drop(const std::string& reason) {
    if (closed_) return;
    closed_ = true;
    if (wake_) loop_.cancel(*wake_);
    wake_.reset();
    loop_.unwatch(fd_);
    ::close(fd_);
    fd_ = -1;
    if (events_.closed) events_.closed(session_, reason);
}

void ClientConnection::onEvents(uint32_t events) {
    if ((events & EPOLLOUT) != 0 && !unsent_.empty()) {
        if (!writeUnsent()) return;
        if (unsent_.empty()) {
            loop_.change(fd_, EPOLLIN);
            flush();
        }
    }
    if ((events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0 && !closed_) onReadable();
}

// ---- reading

void ClientConnection::onReadable() {
    std::array<char, kReadBytes> buffer;
    const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
    if (got == 0) {
        drop("closed by the client");
        return;
    }
    if (got < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
        drop(isReset(errno) ? std::string("closed by the client")
                            : std::string("socket error: ") + std::strerror(errno));
        return;
    }
    input_.feed(std::string_view(buffer.data(), static_cast<size_t>(got)),
                [this](const std::optional<proto::ClientRequest>& request, std::string_view raw) {
                    return handleCommand(request, raw);
                });
}

bool ClientConnection::handleCommand(const std::optional<proto::ClientRequest>& request,
                                     std::string_view raw) {
    if (closed_) return false;
    if (!request) {
        const auto now = RealClock::now();
        const double minutes = std::chrono::duration<double>(now - garbageChecked_).count() / 60;
        garbageChecked_ = now;
        garbageAllowance_ =
            std::min(kGarbageAllowance, garbageAllowance_ + minutes * kGarbagePerMinute) - 1;
        if (events_.log) {
            events_.log("session " + std::to_string(session_) + " from " + peer_ +
                        ": unreadable command dropped: '" + printable(raw.substr(0, 40)) + "'");
        }
        if (garbageAllowance_ < 0) drop("too many unreadable commands");
        return !closed_;
    }
    lastHeard_ = clock_.now();
    if (held_) {
        if (heldRequests_.size() >= 64) {
            drop("too many commands while its login is checked");
            return false;
        }
        heldRequests_.push_back(*request);
        return true;
    }
    if (events_.request) events_.request(session_, *request);
    return !closed_;
}

void ClientConnection::release() {
    held_ = false;
    while (!closed_ && !held_ && !heldRequests_.empty()) {
        const proto::ClientRequest request = std::move(heldRequests_.front());
        heldRequests_.pop_front();
        if (events_.request) events_.request(session_, request);
    }
}

// ---- writing

bool ClientConnection::outputStalled(SteadyTime now) const {
    return !closed_ && (!queue_.empty() || !unsent_.empty()) && now - outputMoved_ > kStalledOutput;
}

void ClientConnection::send(Delivery delivery) {
    if (closed_) return;
    if (queue_.empty() && unsent_.empty()) outputMoved_ = clock_.now();
    queue_.push(std::move(delivery));
    if (queue_.memoryBytes() > kMaxQueuedMemory) {
        drop("does not read what it is sent");
        return;
    }
    if (!flushAsked_) {
        flushAsked_ = true;
        if (events_.outputWaiting) events_.outputWaiting(session_);
    }
}

size_t ClientConnection::bytesInFlight() const {
    int unacknowledged = 0;
    if (ioctl(fd_, SIOCOUTQ, &unacknowledged) != 0) unacknowledged = 0;
    return unsent_.size() + static_cast<size_t>(std::max(unacknowledged, 0));
}

void ClientConnection::wakeAt(RealClock::time_point when) {
    if (wake_) return;  // armed for an earlier moment; flush() arms again if need be
    wake_ = loop_.at(when, [this] {
        wake_.reset();
        flush();
    });
}

void ClientConnection::flush() {
    flushAsked_ = false;
    if (closed_ || !unsent_.empty() || queue_.empty()) return;
    const auto now = RealClock::now();
    // A quiet moment is looked for (a system call) only when the next command does not fit
    // in what is left of the budget.
    if (bytesSinceQuiet_ + queue_.frontBytes() > kMaxBlockBytes && now - lastWrite_ >= kBlockGap &&
        bytesInFlight() == 0) {
        bytesSinceQuiet_ = 0;
    }
    // What was written since the client last had time to read may still be waiting in one
    // read together with this block: together they stay under 5000 bytes.
    unsent_.clear();
    queue_.takeBlock(unsent_, kMaxBlockBytes - bytesSinceQuiet_);
    if (!unsent_.empty()) {
        bytesSinceQuiet_ += unsent_.size();
        lastWrite_ = now;
        outputMoved_ = clock_.now();
        if (!writeUnsent()) return;
        if (!unsent_.empty()) {
            loop_.change(fd_, EPOLLIN | EPOLLOUT);
            return;
        }
    }
    if (!queue_.empty()) wakeAt(std::max(lastWrite_ + kBlockGap, now + kInFlightRecheck));
}

bool ClientConnection::writeUnsent() {
    const ssize_t wrote = ::send(fd_, unsent_.data(), unsent_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (wrote < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
        drop(isReset(errno) ? std::string("closed by the client")
                            : std::string("socket error: ") + std::strerror(errno));
        return false;
    }
    unsent_.erase(0, static_cast<size_t>(wrote));
    return true;
}

}  // namespace jov::server
