// The 16 media sockets on real UDP ports: the port search around ports already taken, the
// announcements as the server receives them, and the free-port mode for tests.
#include "client/link/media_socket_set.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <vector>

#include "client/session/protocol/protocol.h"

namespace jov::client::link {
namespace {

// A UDP socket owned by the test.
struct UdpSocket {
    // Port 0 lets the system choose; a bind that fails closes the socket and leaves fd at -1
    // instead of throwing, so callers read fd to learn whether the port was free.
    explicit UdpSocket(uint16_t port = 0) {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = htons(port);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~UdpSocket() {
        if (fd >= 0) ::close(fd);
    }
    // Reads the bound port back from the socket, which is how a socket opened on port 0 learns the
    // port it was given.
    uint16_t port() const {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
        return ntohs(local.sin_port);
    }
    int fd;
};

// A first port with `count` free ports from it (checked by binding them all once).
int freeRange(int count) {
    // The start depends on the process id so that parallel test runs probe different ranges: pid
    // 1234 starts at 21000 + 34 * 50 = 22700, then moves in steps of 97 below 60000.
    for (int first = 21000 + static_cast<int>(::getpid() % 200) * 50; first < 60000; first += 97) {
        // Each probe stays bound while the later ports are tried and is closed at the end of the
        // iteration, so a returned range was free only at that moment.
        std::vector<std::unique_ptr<UdpSocket>> probe;
        bool free = true;
        for (int k = 0; k < count && free; ++k) {
            probe.push_back(std::make_unique<UdpSocket>(static_cast<uint16_t>(first + k)));
            free = probe.back()->fd >= 0;
        }
        if (free) return first;
    }
    return 0;
}

TEST(MediaSocketSet, PortsTakenByAnotherProgramAreReportedAndSkipped) {
    // Three more than the set needs: a, b and c then hold the first three, and the set must report
    // each and leave its 16 sockets at first + 3 onward.
    const int first = freeRange(protocol::kMediaSocketCount + 3);
    ASSERT_NE(first, 0);
    UdpSocket a(static_cast<uint16_t>(first)), b(static_cast<uint16_t>(first + 1)),
        c(static_cast<uint16_t>(first + 2));
    ASSERT_TRUE(a.fd >= 0 && b.fd >= 0 && c.fd >= 0);
    MediaSocketSet set;
    std::vector<int> failures;
    set.bind({first, first + 900, {}}, [&](int port) { failures.push_back(port); });
    EXPECT_EQ(failures, (std::vector<int>{first, first + 1, first + 2}));
    for (int j = 0; j < protocol::kMediaSocketCount; ++j) {
        EXPECT_EQ(set.port(j), first + 3 + j) << j;
        EXPECT_GE(set.descriptor(j), 0);
    }
}

TEST(MediaSocketSet, EachSocketAnnouncesItselfToTheServersUdpPort) {
    UdpSocket server;
    MediaSocketSet set;
    set.bind({0, 0, {}}, [](int) { ADD_FAILURE() << "no port should fail"; });
    std::set<uint16_t> ports;
    // value_or(0) turns an unbound socket into 0, which the check below rules out; 16 distinct
    // ports means each socket got a port of its own.
    for (int j = 0; j < protocol::kMediaSocketCount; ++j) ports.insert(set.port(j).value_or(0));
    EXPECT_EQ(ports.size(), 16u);
    EXPECT_FALSE(ports.contains(0));

    ASSERT_TRUE(set.setServer("localhost", server.port()));
    // A middle index and the last one; one past the last is refused below.
    for (int j : {3, 15}) {
        ASSERT_TRUE(set.announce(j, "   10003"));
        pollfd ready{server.fd, POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 5000), 1);
        std::array<uint8_t, 64> datagram{};
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t size = ::recvfrom(server.fd, datagram.data(), datagram.size(), 0,
                                        reinterpret_cast<sockaddr*>(&from), &length);
        // The whole 20-byte datagram is compared with what protocol::portAnnouncement builds for
        // this user and index.
        ASSERT_EQ(size, 20);
        const auto expected = protocol::portAnnouncement("   10003", j);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), datagram.begin())) << j;
        // The source port must be socket j's own, so each announcement leaves from the socket it
        // names.
        EXPECT_EQ(ntohs(from.sin_port), set.port(j));
    }
    EXPECT_FALSE(set.announce(16, "   10003"));
}

// A client given its own address binds every socket to it, so its announcements come from it;
// an address that is no dotted IPv4 address binds nothing and reports every port.
TEST(MediaSocketSet, SocketsBindToTheClientsOwnAddress) {
    UdpSocket server;
    MediaSocketSet set;
    set.bind({0, 0, "127.0.0.7"}, [](int) { ADD_FAILURE() << "no port should fail"; });
    ASSERT_TRUE(set.setServer("127.0.0.1", server.port()));
    ASSERT_TRUE(set.announce(5, "   10003"));
    pollfd ready{server.fd, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 5000), 1);
    std::array<uint8_t, 64> datagram{};
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ASSERT_EQ(::recvfrom(server.fd, datagram.data(), datagram.size(), 0,
                         reinterpret_cast<sockaddr*>(&from), &length),
              20);
    EXPECT_EQ(ntohl(from.sin_addr.s_addr), 0x7F000007u);

    MediaSocketSet unusable;
    std::vector<int> failures;
    // "localhost" is a name, not a dotted IPv4 address, so no socket binds and every tried port is
    // reported.
    unusable.bind({21000, 21900, "localhost"}, [&](int port) { failures.push_back(port); });
    EXPECT_FALSE(failures.empty());
    EXPECT_FALSE(unusable.bound(0));
}

}  // namespace
}  // namespace jov::client::link
