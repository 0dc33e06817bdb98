// The relay's thread: receive, decide, hold, send.
#include "udp_relay.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <queue>
#include <vector>

namespace jov::netimpair {
namespace {

using Clock = std::chrono::steady_clock;

// Opens a non-blocking UDP socket and binds it to host (network byte order) and port (host byte
// order, 0 lets the kernel pick). It returns the descriptor and the port actually bound, or -1
// with the reason in error. Non-blocking matters because takeIn keeps reading until recvfrom
// fails.
int openFace(uint32_t host, uint16_t port, uint16_t& boundPort, std::string& error) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = host;
    address.sin_port = htons(port);
    // Room for a burst of video fragments while the thread is busy sending.
    const int bufferBytes = 1 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    socklen_t length = sizeof address;
    // getsockname reads back the bound address, so a requested port of 0 comes out as the real
    // port in boundPort. The error text names the port asked for, with errno from whichever call
    // failed.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = "bind to port " + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    boundPort = ntohs(address.sin_port);
    return fd;
}

// Atomic because the relay thread increments these while towardB() and towardA() read them from
// other threads. Each field is loaded on its own, so a snapshot can mix slightly different
// moments.
struct AtomicCounts {
    std::atomic<uint64_t> received{0}, forwarded{0}, lost{0}, outage{0}, overflow{0},
        noDestination{0};
};

}  // namespace

std::optional<Address> parseAddress(const std::string& text) {
    Address address;
    std::string portText = text;
    if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        in_addr host{};
        if (::inet_pton(AF_INET, text.substr(0, colon).c_str(), &host) != 1) return std::nullopt;
        address.host = host.s_addr;
        portText = text.substr(colon + 1);
    }
    // Allowing at most five digits means stoul can neither throw nor overflow, and the range check
    // below then rejects 0 and values such as 70000.
    if (portText.empty() || portText.size() > 5 ||
        portText.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const unsigned long port = std::stoul(portText);
    if (port == 0 || port > 65535) return std::nullopt;
    address.port = static_cast<uint16_t>(port);
    return address;
}

// One direction: where its datagrams come in, go out, and to whom.
struct UdpRelay::Direction {
    // Each direction reads from `in` and sends from `out`, so a member hears its peer from the
    // same face it sends to. When receiverFixed is set, learnt addresses never replace the
    // configured receiver. `index` advances for every datagram received, including dropped ones.
    Conditions conditions;
    int in = -1;   // the face the sender sends to
    int out = -1;  // the face the receiver hears from
    std::optional<Address> receiver;
    bool receiverFixed = false;
    uint64_t index = 0;  // the next datagram's number in this direction
    AtomicCounts counts;
};

struct UdpRelay::Held {
    int64_t dueUs;
    uint64_t order;  // arrival order across both directions: equal due times keep it
    Direction* direction;
    std::vector<uint8_t> bytes;

    // With std::greater the heap top is the smallest dueUs, and ties go to the lower order. For
    // example, two datagrams both due at 5000 µs with orders 7 and 8 leave in that order.
    bool operator>(const Held& other) const {
        return dueUs != other.dueUs ? dueUs > other.dueUs : order > other.order;
    }
};

// towardB keeps the given seed, while towardA's seed is XORed with a fixed constant so the two
// directions draw differently.
void RelaySettings::impairBothWays(const Conditions& conditions) {
    towardB = conditions;
    towardA = conditions;
    towardA.seed = conditions.seed ^ 0x5DEECE66Dull;
}

// Opens face A, then face B, then the eventfd. On any failure it closes whichever of them opened
// and returns null. The ports are stored before the thread starts. The thread gets a raw pointer,
// which stays valid because the destructor joins the thread first.
std::unique_ptr<UdpRelay> UdpRelay::start(const RelaySettings& settings, std::string& error) {
    uint16_t portA = 0, portB = 0;
    const int socketA = openFace(settings.bindHost, settings.portA, portA, error);
    if (socketA < 0) return nullptr;
    const int socketB = openFace(settings.bindHost, settings.portB, portB, error);
    const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (socketB < 0 || wake < 0) {
        // When only socketB failed, openFace has already set error, so only an eventfd failure
        // adds its own message.
        if (wake < 0) error = std::string("eventfd: ") + std::strerror(errno);
        for (int fd : {socketA, socketB, wake}) {
            if (fd >= 0) ::close(fd);
        }
        return nullptr;
    }
    // Uses new because the constructor is private.
    std::unique_ptr<UdpRelay> relay(new UdpRelay(settings, socketA, socketB, wake));
    relay->portA_ = portA;
    relay->portB_ = portB;
    relay->thread_ = std::thread([r = relay.get()] { r->run(); });
    return relay;
}

// Wires the directions crosswise: towardB reads face A and sends from face B to member B, and
// towardA does the reverse. Setting started_ here makes it time zero for every arrival and due
// time.
UdpRelay::UdpRelay(const RelaySettings& settings, int socketA, int socketB, int wake)
    : settings_(settings),
      socketA_(socketA),
      socketB_(socketB),
      wake_(wake),
      started_(Clock::now()),
      towardB_(std::make_unique<Direction>()),
      towardA_(std::make_unique<Direction>()) {
    towardB_->conditions = settings.towardB;
    towardB_->in = socketA;
    towardB_->out = socketB;
    towardB_->receiver = settings.memberB;
    towardB_->receiverFixed = settings.memberB.has_value();
    towardA_->conditions = settings.towardA;
    towardA_->in = socketB;
    towardA_->out = socketA;
    towardA_->receiver = settings.memberA;
    towardA_->receiverFixed = settings.memberA.has_value();
}

// The eventfd write makes a ppoll that may be waiting up to a second or longer return at once.
// Joining happens before the sockets close, so the thread never uses a closed descriptor.
UdpRelay::~UdpRelay() {
    stop_.store(true);
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    ::close(socketA_);
    ::close(socketB_);
    ::close(wake_);
}

namespace {

DirectionCounts snapshot(const AtomicCounts& counts) {
    return {counts.received.load(), counts.forwarded.load(), counts.lost.load(),
            counts.outage.load(),   counts.overflow.load(),  counts.noDestination.load()};
}

}  // namespace

DirectionCounts UdpRelay::towardB() const {
    return snapshot(towardB_->counts);
}

DirectionCounts UdpRelay::towardA() const {
    return snapshot(towardA_->counts);
}

// The heap and the order counter are local to this thread, so they need no locks. Times are
// microseconds since started_. The 65536-byte buffer holds any IPv4 UDP payload.
void UdpRelay::run() {
    const auto nowUs = [started = started_] {
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started)
            .count();
    };
    std::priority_queue<Held, std::vector<Held>, std::greater<>> held;
    uint64_t order = 0;
    std::vector<uint8_t> buffer(65536);

    // Takes in everything waiting on one face. The sender of a direction is the receiver of
    // the other, so its address is learnt here for the other direction.
    const auto takeIn = [&](Direction& direction, Direction& reverse) {
        while (true) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t length = ::recvfrom(direction.in, buffer.data(), buffer.size(), 0,
                                              reinterpret_cast<sockaddr*>(&from), &fromLength);
            // On a non-blocking socket, a drained queue shows up as -1 with EAGAIN, which ends
            // this face's turn.
            if (length < 0) return;  // nothing more (or an error queued on the socket)
            const int64_t arrivalUs = nowUs();
            if (!reverse.receiverFixed && from.sin_family == AF_INET) {
                reverse.receiver = Address{from.sin_addr.s_addr, ntohs(from.sin_port)};
            }
            ++direction.counts.received;
            // A datagram lands in exactly one of outage, lost, overflow or held. A held one later
            // becomes either forwarded or noDestination, so received equals their sum plus
            // whatever is still held.
            const Decision decision = decide(direction.conditions, direction.index++, arrivalUs);
            if (decision.outage) {
                ++direction.counts.outage;
            } else if (decision.lost) {
                ++direction.counts.lost;
            } else if (held.size() >= settings_.queueLimit) {
                ++direction.counts.overflow;
            } else {
                // The due time is arrival plus delay; for example, arrival at 120000 µs with a
                // 30000 µs delay is due at 150000. The order counter keeps equal due times in
                // arrival order.
                held.push({arrivalUs + decision.delayUs, order++, &direction,
                           std::vector<uint8_t>(buffer.begin(), buffer.begin() + length)});
            }
        }
    };
    // Sends every datagram that is already due. The receiver is read at send time, so an address
    // learnt after a datagram arrived is still used for it.
    const auto sendDue = [&] {
        const int64_t now = nowUs();
        while (!held.empty() && held.top().dueUs <= now) {
            const Held& next = held.top();
            Direction& direction = *next.direction;
            if (!direction.receiver) {
                ++direction.counts.noDestination;
            } else {
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_addr.s_addr = direction.receiver->host;
                to.sin_port = htons(direction.receiver->port);
                // A full send buffer or an unreachable member is the network's loss, not ours
                // to retry.
                ::sendto(direction.out, next.bytes.data(), next.bytes.size(), MSG_DONTWAIT,
                         reinterpret_cast<const sockaddr*>(&to), sizeof to);
                // Counts the attempt whether or not sendto succeeded.
                ++direction.counts.forwarded;
            }
            // Pops only after `next` has been used, since `next` refers to the heap top.
            held.pop();
        }
    };

    while (!stop_.load()) {
        // Rebuilt on each pass because ppoll writes revents into it.
        std::array<pollfd, 3> waiting{
            {{socketA_, POLLIN, 0}, {socketB_, POLLIN, 0}, {wake_, POLLIN, 0}}};
        // With nothing held, ppoll waits at most one second before stop_ is checked again.
        timespec timeout{1, 0};
        if (!held.empty()) {
            // For example, a top due at 2500000 µs with now at 1000000 gives waitUs 1500000 and a
            // timeout of {1 s, 500000000 ns}. A datagram that is already late gives 0.
            const int64_t waitUs = std::max<int64_t>(0, held.top().dueUs - nowUs());
            timeout = {static_cast<time_t>(waitUs / 1000000),
                       static_cast<long>(waitUs % 1000000) * 1000};
        }
        const int ready = ::ppoll(waiting.data(), waiting.size(), &timeout, nullptr);
        // EINTR simply goes round the loop again; any other ppoll error ends the thread.
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            // Face A carries A's datagrams toward B, and taking them in also records A's address
            // for the towardA direction.
            if (waiting[0].revents) takeIn(*towardB_, *towardA_);
            if (waiting[1].revents) takeIn(*towardA_, *towardB_);
        }
        // Runs after every wake-up, whether from a timeout, data or a signal.
        sendDue();
    }
}

}  // namespace jov::netimpair
