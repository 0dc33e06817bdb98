// Link rules without a socket: announcement bytes, the media port search, the keep-alive rule.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <vector>

#include "client/session/protocol/protocol.h"
#include "platform/text/gbk.h"

namespace jov::protocol {
namespace {

// The ID is written as given, followed by the index right-aligned in two characters and zero bytes
// up to twenty bytes in all; reading strips the padding, so the ID comes back as "10003", and 15
// reads back as well.
TEST(LinkRules, AnnouncementOfSocket3ForUser10003) {
    const auto datagram = portAnnouncement("   10003", 3);
    const std::string expected = std::string("   10003 3") + std::string(10, '\0');
    EXPECT_EQ(std::string(datagram.begin(), datagram.end()), expected);
    EXPECT_EQ(readPortAnnouncement(datagram), (PortAnnouncement{"10003", 3}));
    EXPECT_EQ(readPortAnnouncement(portAnnouncement("99999999", 15)),
              (PortAnnouncement{"99999999", 15}));
}

// withText pads each text with zero bytes to the announcement size, so every bad case differs from
// a good datagram only in its text.
TEST(LinkRules, ServerRejectsMalformedAnnouncements) {
    auto withText = [](std::string text) {
        text.resize(kAnnouncementSize, '\0');
        return std::vector<uint8_t>(text.begin(), text.end());
    };
    const std::vector<std::vector<uint8_t>> bad = {
        withText("   1000316"),  // index 16
        withText("   10003-1"),  // negative index
        withText("        3"),   // no ID
        withText("   1x003 3"),  // not a number
        withText("   10003  "),  // no index
        std::vector<uint8_t>(19, ' '),
    };
    for (const auto& datagram : bad) EXPECT_FALSE(readPortAnnouncement(datagram).has_value());
}

// The bind callback decides which ports are taken. The search moves upward from 6100, and each
// socket starts after the previous socket's port: 6100..6102 fail, so socket 0 gets 6103 and
// sockets 1..6 get 6104..6109; 6110 fails, so socket 7 gets 6111 and socket 15 ends at 6119. Each
// failed port is reported once.
TEST(LinkRules, PortSearchSkipsPortsInUseWithOneMessageEach) {
    const std::set<int> taken = {6100, 6101, 6102, 6110};
    std::vector<int> failures;
    const auto ports = bindMediaSockets([&](int, int port) { return !taken.contains(port); },
                                        [&](int port) { failures.push_back(port); });
    EXPECT_EQ(failures, (std::vector<int>{6100, 6101, 6102, 6110}));
    EXPECT_EQ(ports[0], 6103);
    EXPECT_EQ(ports[1], 6104);
    EXPECT_EQ(ports[6], 6109);
    EXPECT_EQ(ports[7], 6111);
    EXPECT_EQ(ports[15], 6119);
    // The failure message is GBK text with the port number inserted.
    EXPECT_EQ(portBindFailureMessage(6100),
              text::utf8ToGbk("绑定端口 6100出错!如您已运行KUP，请将KUP退出！"));
}

// When every bind fails, socket 0 tries the 901 ports 6100..7000, and each of sockets 1..15 then
// makes a single attempt, starting with socket 1 at 7002.
TEST(LinkRules, PastTheLastPortEachRemainingSocketTriesOnce) {
    std::vector<std::pair<int, int>> attempts;
    int failures = 0;
    const auto ports = bindMediaSockets(
        [&](int socket, int port) {
            attempts.emplace_back(socket, port);
            return false;
        },
        [&](int) { ++failures; });
    for (const auto& port : ports) EXPECT_FALSE(port.has_value());
    // Socket 0 walks 6100..7000; then sockets 1..15 make one attempt each.
    EXPECT_EQ(failures, 901 + 15);
    EXPECT_EQ(attempts[900], std::make_pair(0, 7000));
    EXPECT_EQ(attempts[901], std::make_pair(1, 7002));
    EXPECT_EQ(attempts.back().first, 15);
}

// Errors meaning the connection is gone end the session; zero, would-block, interrupted, no-buffer
// and message-size errors do not.
TEST(LinkRules, KeepAliveFailureAndReceivedBlock) {
    for (int error : {ENETDOWN, ECONNRESET, ECONNREFUSED, EHOSTDOWN, EPIPE}) {
        EXPECT_TRUE(keepAliveFailureEndsSession(error)) << error;
    }
    for (int error : {0, EAGAIN, EWOULDBLOCK, EINTR, ENOBUFS, EMSGSIZE}) {
        EXPECT_FALSE(keepAliveFailureEndsSession(error)) << error;
    }
    // The explicit length of 7 keeps the embedded zero and the bytes after it; receivedBlock stops
    // at the first zero, so "99" is dropped.
    EXPECT_EQ(receivedBlock(std::string_view("1213\0"
                                             "99",
                                             7)),
              "1213");
    // A read longer than kReceiveSize is cut to that size.
    EXPECT_EQ(receivedBlock(std::string(6000, '1')).size(), kReceiveSize);
}

}  // namespace
}  // namespace jov::protocol
