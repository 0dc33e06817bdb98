// The receive thread: poll() with a 60 ms time-out stands for the overlapped receive and its
// timed wait; reports go out before the first datagram and then every 10 x rate events.
#include "video_endpoint.h"

#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <vector>

namespace jov::video {
namespace {

// One wait also bounds how long the destructor waits after setting stop_.
constexpr int kWaitMs = 60;
// Large enough for any UDP datagram, so recvfrom never truncates one.
constexpr size_t kReceiveBufferBytes = 65536;
// Set during static initialization; the uint32_t millisecond clock wraps after about 49.7 days.
const auto kProcessStart = std::chrono::steady_clock::now();

}  // namespace

uint32_t processClockMs() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - kProcessStart)
                                     .count());
}

// Members are built in declaration order, so recorder_ exists before receive_ is given its
// address.
VideoEndpoint::VideoEndpoint(const EndpointSettings& settings, const FrameRateControl& rate)
    : key_(settings.key),
      localSourceId_(settings.localSourceId),
      socket_(settings.socket),
      rate_(rate),
      destination_(settings.address, htons(settings.port)),
      view_(settings.placement),
      recorder_(settings.recorderLibrary),
      receive_(settings.key, view_, destination_, &recorder_) {
    const uint8_t typeOfService = 0xF0;
    setsockopt(socket_, IPPROTO_IP, IP_TOS, &typeOfService, sizeof typeOfService);
    // The thread starts last, after every member it reads has been built.
    thread_ = std::thread([this] { receiveLoop(); });
}

VideoEndpoint::~VideoEndpoint() {
    // The loop checks stop_ after each poll, so the join returns within one 60 ms wait.
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
}

void VideoEndpoint::send(std::span<const uint8_t> datagram) const {
    if (paused_.load() || destination_.port() == 0) return;
    const sockaddr_in to = destination_.socketAddress();
    sendto(socket_, datagram.data(), datagram.size(), MSG_DONTWAIT,
           reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Unlike send, a report ignores the paused flag and a zero port.
void VideoEndpoint::sendReport() {
    const auto report = buildReceiverReport(receive_.takeReport(processClockMs(), localSourceId_));
    const sockaddr_in to = destination_.socketAddress();
    sendto(socket_, report.data(), report.size(), MSG_DONTWAIT,
           reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void VideoEndpoint::receiveLoop() {
    std::vector<uint8_t> buffer(kReceiveBufferBytes);
    bool received = false;
    uint32_t events = 0;
    while (true) {
        // Until a non-empty datagram arrives, every pass sends a report. After that, timeouts and
        // datagrams both count as events: at rate 15, a report goes out on the 151st event.
        if (!received || events > 10 * rate_.rate()) {
            sendReport();
            events = 0;
        }
        pollfd waiting{socket_, POLLIN, 0};
        const int ready = poll(&waiting, 1, kWaitMs);
        // Checked before reading, so a datagram arriving during shutdown is left unread.
        if (stop_.load()) break;
        if (ready == 0) {
            ++events;
            continue;
        }
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;  // a failed wait ends the thread
        }
        if (waiting.revents & POLLNVAL) break;  // not a socket: nothing will ever arrive
        // Other conditions without POLLIN, such as POLLERR, only start another wait.
        if (!(waiting.revents & POLLIN)) continue;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t length = recvfrom(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
        // MSG_DONTWAIT makes an empty socket return an error here rather than block the loop.
        if (length < 0) continue;  // taken by another reader, or an error queued on the socket
        ++events;
        // An empty datagram counts as an event but does not end the report on every pass.
        if (length > 0) received = true;
        // Non-IPv4 senders are counted as events but never reach the receive path.
        if (from.sin_family != AF_INET) continue;
        receive_.onDatagram(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(length)),
                            from.sin_addr.s_addr, from.sin_port);
    }
    // Reached on every exit from the loop.
    ended_.store(true);
}

}  // namespace jov::video
