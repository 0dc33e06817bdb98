// The impairment relay: two UDP sockets facing two members, A and B. What A sends to face A goes
// on to B from face B, and what B sends to face B goes on to A from face A, each after the
// schedule of its direction said whether and when. Each member sees the relay as the other
// member, so engines that answer to where a datagram came from keep both directions on the relay.
//
// One thread waits on both sockets and on the earliest due datagram (a heap of held datagrams,
// ordered by due time and then by arrival, so equal delays keep the order). The heap is bounded:
// a datagram that would overflow it is dropped and counted.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "tools/netimpair/impairment_schedule.h"

namespace jov::netimpair {

struct Address {
    uint32_t host = htonl(INADDR_LOOPBACK);  // network byte order
    uint16_t port = 0;                       // host byte order
};

// "PORT" (on 127.0.0.1) or "A.B.C.D:PORT"; nothing when malformed.
std::optional<Address> parseAddress(const std::string& text);

struct RelaySettings {
    uint32_t bindHost = htonl(INADDR_LOOPBACK);  // network byte order
    uint16_t portA = 0;                          // face A's port; 0: any free one
    uint16_t portB = 0;
    // Where the members are. Without one, the relay learns it from the member's datagrams (and
    // follows it when it changes); until then what is due for that member is dropped.
    std::optional<Address> memberA, memberB;
    Conditions towardB;  // datagrams from A to B
    Conditions towardA;  // datagrams from B to A
    size_t queueLimit = 4096;

    // The same conditions both ways, with other draws back towards A, so that the two
    // directions do not lose the same datagrams.
    void impairBothWays(const Conditions& conditions);
};

// Counts of one direction, read while the relay runs.
struct DirectionCounts {
    uint64_t received = 0;
    uint64_t forwarded = 0;
    uint64_t lost = 0;           // dropped by chance
    uint64_t outage = 0;         // dropped in an outage
    uint64_t overflow = 0;       // dropped because the queue was full
    uint64_t noDestination = 0;  // due before the member's address was known
};

class UdpRelay {
  public:
    // Binds both faces and starts the thread; the schedules' clock starts here. Nothing (and
    // the reason in `error`) when a socket cannot be had.
    static std::unique_ptr<UdpRelay> start(const RelaySettings& settings, std::string& error);
    ~UdpRelay();
    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;

    uint16_t portA() const { return portA_; }
    uint16_t portB() const { return portB_; }
    // Time zero of the schedules (outages are counted from it).
    std::chrono::steady_clock::time_point started() const { return started_; }
    DirectionCounts towardB() const;
    DirectionCounts towardA() const;

  private:
    struct Direction;
    struct Held;
    UdpRelay(const RelaySettings& settings, int socketA, int socketB, int wake);
    void run();

    RelaySettings settings_;
    int socketA_, socketB_, wake_;
    uint16_t portA_ = 0, portB_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::unique_ptr<Direction> towardB_, towardA_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace jov::netimpair
