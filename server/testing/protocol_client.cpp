// A scripted client over real sockets.
#include "server/testing/protocol_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "client/session/protocol/protocol.h"

namespace jov::server::testing {

namespace proto = jov::protocol;

namespace {

sockaddr_in loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

ProtocolClient::ProtocolClient(uint16_t tcpPort) {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(tcpPort);
    if (socket_ < 0 ||
        ::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("cannot connect to the server");
    }
    const int one = 1;
    // Disables Nagle's algorithm, so each small command is sent at once rather than held back to
    // coalesce with later writes.
    setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

ProtocolClient::~ProtocolClient() {
    close();
    for (int s : mediaSockets_) ::close(s);
}

void ProtocolClient::close() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
}

void ProtocolClient::send(const proto::ClientCommand& command) {
    sendRaw(command.wireBytes());
}

// Loops because send may accept only part of the bytes. MSG_NOSIGNAL keeps a write to a closed
// connection from raising SIGPIPE; on failure the rest is dropped quietly and later reads report
// the closed link.
void ProtocolClient::sendRaw(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent =
            ::send(socket_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return;  // the server may have closed the link; reads will tell
        done += static_cast<size_t>(sent);
    }
}

// Waits until the deadline for the socket to become readable, then appends one recv of at most
// 8192 bytes to buffer_. False on timeout or a passed deadline, and also when recv returns 0 or an
// error, which sets eof_ so later calls return at once.
bool ProtocolClient::fill(std::chrono::steady_clock::time_point deadline) {
    if (eof_ || socket_ < 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd wait{socket_, POLLIN, 0};
    if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) return false;
    char chunk[8192];
    const ssize_t got = ::recv(socket_, chunk, sizeof chunk, 0);
    if (got <= 0) {
        eof_ = true;
        return false;
    }
    buffer_.append(chunk, static_cast<size_t>(got));
    return true;
}

// parseServerCommand gives the length of the first command in buffer_, and the text is taken only
// once that many bytes have arrived; until then more is read. Bytes the parser rejects are
// returned whole with an "unreadable: " prefix and dropped, so a test sees them instead of waiting
// for the timeout.
std::optional<std::string> ProtocolClient::next(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (!buffer_.empty()) {
            const auto command = proto::parseServerCommand(buffer_);
            if (!command) {
                std::string junk = buffer_;
                buffer_.clear();
                return "unreadable: " + junk;
            }
            if (command->length <= buffer_.size()) {
                std::string text = buffer_.substr(0, command->length);
                buffer_.erase(0, command->length);
                return text;
            }
        }
        if (!fill(deadline)) return std::nullopt;
    }
}

// One deadline covers all commands, so a slow first one leaves less time for the rest; a remainder
// clamped to zero still lets next return commands already buffered.
std::vector<std::string> ProtocolClient::take(size_t count, std::chrono::milliseconds timeout) {
    std::vector<std::string> out;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (out.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        auto command = next(std::max(left, std::chrono::milliseconds(0)));
        if (!command) break;
        out.push_back(std::move(*command));
    }
    return out;
}

std::vector<std::string> ProtocolClient::drain() {
    send(proto::requestRooms());
    std::vector<std::string> before;
    while (auto command = next()) {
        // The first command starting with 22 is taken as the room-list answer and is left out of
        // the result.
        if (command->starts_with("22")) return before;
        before.push_back(std::move(*command));
    }
    // A marker line tells the test that the answer never came.
    before.push_back("(no answer to 22)");
    return before;
}

bool ProtocolClient::closedByServer(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!eof_ && std::chrono::steady_clock::now() < deadline) {
        if (!fill(deadline)) continue;
        // Whatever arrives while waiting is discarded; only the close matters here.
        buffer_.clear();
    }
    return eof_;
}

std::string ProtocolClient::logIn(int32_t userNumber, const std::string& password) {
    send(proto::login(userNumber, password, ""));
    const auto answer = next();
    // Any answer not starting with 11/ is returned as it is, and no lists are requested.
    if (!answer || !answer->starts_with("11/")) return answer.value_or("(no answer)");
    send(proto::requestOnlineUsers());
    // Skips commands until the online-user list answer, which starts with 21.
    while (auto command = next()) {
        if (command->starts_with("21")) break;
    }
    drain();  // the room list, as the window asks for it next
    return *answer;
}

void ProtocolClient::announce(const std::string& userId, uint16_t udpPort) {
    const sockaddr_in server = loopback(udpPort);
    for (int index = 0; index < proto::kMediaSocketCount; ++index) {
        // Sockets are created only on the first call; later calls reuse them and announce again,
        // so mediaPort keeps returning the same ports.
        if (mediaSockets_.size() <= static_cast<size_t>(index)) {
            const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            // Binding to port 0 on loopback lets the system pick a port; getsockname reads it back
            // for mediaPort.
            sockaddr_in any = loopback(0);
            ::bind(s, reinterpret_cast<const sockaddr*>(&any), sizeof any);
            socklen_t length = sizeof any;
            getsockname(s, reinterpret_cast<sockaddr*>(&any), &length);
            mediaSockets_.push_back(s);
            mediaPorts_.push_back(ntohs(any.sin_port));
        }
        const auto datagram = proto::portAnnouncement(userId, index);
        ::sendto(mediaSockets_[static_cast<size_t>(index)], datagram.data(), datagram.size(), 0,
                 reinterpret_cast<const sockaddr*>(&server), sizeof server);
    }
}

}  // namespace jov::server::testing
