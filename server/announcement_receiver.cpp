// UDP announcements on a thread of their own.
#include "server/announcement_receiver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace jov::server {

namespace proto = jov::protocol;

namespace {

// Asks for a 2 MiB kernel receive buffer, so datagrams arriving while the thread delivers a batch
// wait in the kernel instead of being dropped; the kernel may grant less.
constexpr int kReceiveBuffer = 2 * 1024 * 1024;
constexpr unsigned kBatch = 64;

}  // namespace

AnnouncementReceiver::AnnouncementReceiver(Deliver deliver) : deliver_(std::move(deliver)) {}

AnnouncementReceiver::~AnnouncementReceiver() {
    stop();
}

bool AnnouncementReceiver::start(const std::string& address, uint16_t port, std::string& error) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) {
        error = "not an IPv4 address";
        return false;
    }
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int size = kReceiveBuffer;
    if (socket_ >= 0) setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    // On a failure stop() closes whatever was already opened; the thread is not started yet, so
    // there is nothing to join.
    if (socket_ < 0 ||
        ::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        stop();
        return false;
    }
    socklen_t length = sizeof local;
    // Reads back the bound port, which differs from `port` when 0 let the kernel choose.
    getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.sin_port);
    thread_ = std::thread([this] { run(); });
    return true;
}

// The byte written to the pipe wakes the poll in run(), which then returns; the descriptors are
// closed only after the join, so the thread never uses a closed one. A second call finds no thread
// and descriptors at -1 and does nothing.
void AnnouncementReceiver::stop() {
    if (thread_.joinable()) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t wrote = ::write(stopPipe_[1], &byte, 1);
        thread_.join();
    }
    for (int* fd : {&socket_, &stopPipe_[0], &stopPipe_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void AnnouncementReceiver::run() {
    mmsghdr messages[kBatch];
    iovec buffers[kBatch];
    sockaddr_in senders[kBatch];
    // One byte more than an announcement, so a longer datagram is seen as longer.
    uint8_t data[kBatch][proto::kAnnouncementSize + 1];
    while (true) {
        pollfd waits[2] = {{socket_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The stop pipe wins over the socket, so a stop ends the thread even while datagrams are
        // waiting.
        if (waits[1].revents != 0) return;
        std::vector<ReceivedAnnouncement> batch;
        while (true) {
            // The headers are set up again before every call because recvmmsg writes back into
            // them, msg_namelen included.
            for (unsigned k = 0; k < kBatch; ++k) {
                buffers[k] = {data[k], sizeof data[k]};
                messages[k] = {};
                messages[k].msg_hdr.msg_iov = &buffers[k];
                messages[k].msg_hdr.msg_iovlen = 1;
                messages[k].msg_hdr.msg_name = &senders[k];
                messages[k].msg_hdr.msg_namelen = sizeof senders[k];
            }
            const int got = recvmmsg(socket_, messages, kBatch, MSG_DONTWAIT, nullptr);
            // Nonblocking, so 0 or an error such as EAGAIN means the socket is drained for now.
            if (got <= 0) break;
            for (int k = 0; k < got; ++k) {
                const auto announcement = proto::readPortAnnouncement(
                    std::span<const uint8_t>(data[k], messages[k].msg_len));
                if (!announcement) {
                    ++unreadable_;
                    continue;
                }
                char address[INET_ADDRSTRLEN] = {};
                inet_ntop(AF_INET, &senders[k].sin_addr, address, sizeof address);
                batch.push_back({*announcement, address, ntohs(senders[k].sin_port)});
            }
        }
        // Everything drained in this wakeup goes to deliver_ in one call, on this receiver's own
        // thread.
        if (!batch.empty()) deliver_(std::move(batch));
    }
}

}  // namespace jov::server
