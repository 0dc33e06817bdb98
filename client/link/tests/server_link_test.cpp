// The server link over a real loopback connection to a scripted peer: the three terminator
// forms on the wire, reads of at most 5000 bytes per notification with nothing left behind, the
// zero byte that ends a block, the close notice after the last data, and failures as errno.
#include "client/link/server_link.h"

#include <gtest/gtest.h>

#include <QTcpServer>

#include "client/link/tests/event_loop.h"
#include "client/session/protocol/protocol.h"

namespace jov::client::link {
namespace {

using testing::waitUntil;

// A scripted server: accepts one connection and reads what the client sends.
struct Peer {
    Peer() {
        testing::application();
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    }
    uint16_t port() const { return server.serverPort(); }
    bool accept() {
        if (!waitUntil([&] { return server.hasPendingConnections(); })) return false;
        socket = server.nextPendingConnection();
        return socket != nullptr;
    }
    void write(const std::string& bytes) {
        socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
        socket->flush();
    }
    std::string readExactly(size_t count) {
        std::string got;
        waitUntil([&] {
            got += socket->readAll().toStdString();
            return got.size() >= count;
        });
        return got;
    }

    QTcpServer server;
    QTcpSocket* socket = nullptr;
};

struct Client {
    Client() {
        link.setEvents(ServerLink::Events{[this](bool ok) { connectResults.push_back(ok); },
                                          [this](std::string_view block) {
                                              blocks.emplace_back(block);
                                              events.push_back("block");
                                          },
                                          [this] { events.push_back("closed"); }});
    }
    bool connectTo(Peer& peer) {
        link.open("127.0.0.1", peer.port());
        return peer.accept() && waitUntil([&] { return !connectResults.empty(); }) &&
               connectResults.front();
    }
    std::string everything() const {
        std::string all;
        for (const auto& block : blocks) all += block;
        return all;
    }

    ServerLink link;
    std::vector<bool> connectResults;
    std::vector<std::string> blocks;
    std::vector<std::string> events;
};

TEST(ServerLink, SendsEachCommandInOneWriteWithItsTerminatorForm) {
    Peer peer;
    Client client;
    ASSERT_TRUE(client.connectTo(peer));
    EXPECT_TRUE(client.link.connected());
    const protocol::ClientCommand commands[] = {
        protocol::leaveMeetingAlone("   10003"),       // bare
        protocol::chatToMeeting("   10003", "hello"),  // one zero
        protocol::requestRooms(),                      // two zeros
        protocol::keepAlive(),                         // "x" and one zero
    };
    std::string expected;
    for (const auto& command : commands) {
        EXPECT_TRUE(client.link.send(command.wireBytes()).ok);
        expected += command.wireBytes();
    }
    EXPECT_EQ(peer.readExactly(expected.size()), std::string("16/   10003") +
                                                     "69/0/   10003/hello" + '\0' + "22/ 1" +
                                                     std::string(2, '\0') + "x" + '\0');
}

TEST(ServerLink, ALongBurstArrivesInBlocksOfAtMostOneReceiveAndNothingStaysBehind) {
    Peer peer;
    Client client;
    ASSERT_TRUE(client.connectTo(peer));
    std::string burst;
    for (int k = 0; burst.size() < 12000; ++k) burst += "99/" + std::to_string(10000 + k) + "/";
    burst.resize(12000);
    peer.write(burst);
    ASSERT_TRUE(waitUntil([&] { return client.everything().size() >= burst.size(); }))
        << client.everything().size();
    EXPECT_EQ(client.everything(), burst);
    for (const auto& block : client.blocks) EXPECT_LE(block.size(), protocol::kReceiveSize);
    EXPECT_GE(client.blocks.size(), 3u);

    // A zero byte ends its block: what follows it in the same read is not dispatched.
    client.blocks.clear();
    peer.write(
        std::string("1213\0"
                    "99/   10007/    Li",
                    21));
    ASSERT_TRUE(waitUntil([&] { return !client.blocks.empty(); }));
    EXPECT_EQ(client.blocks, (std::vector<std::string>{"1213"}));
}

TEST(ServerLink, AModalLoopOpenedByTheDispatcherGoesOnReceiving) {
    Peer peer;
    ServerLink link;
    bool connected = false;
    std::vector<std::string> blocks;
    bool secondInsideFirst = false;
    link.setEvents(ServerLink::Events{[&](bool ok) { connected = ok; },
                                      [&](std::string_view block) {
                                          blocks.emplace_back(block);
                                          if (block != "57") return;
                                          // The notice dialog asks for a message and waits for it,
                                          // modally.
                                          peer.write("65");
                                          secondInsideFirst =
                                              waitUntil([&] { return blocks.size() == 2; },
                                                        std::chrono::seconds(5));
                                      },
                                      [] {}});
    link.open("127.0.0.1", peer.port());
    ASSERT_TRUE(peer.accept() && waitUntil([&] { return connected; }));
    peer.write("57");
    ASSERT_TRUE(waitUntil([&] { return blocks.size() == 2; }));
    EXPECT_TRUE(secondInsideFirst);
    EXPECT_EQ(blocks, (std::vector<std::string>{"57", "65"}));
}

TEST(ServerLink, TheCloseNoticeFollowsTheLastDataAndLaterSendsFailWithAnEndingError) {
    Peer peer;
    Client client;
    ASSERT_TRUE(client.connectTo(peer));
    peer.write("12");
    peer.socket->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return client.events.size() >= 2; }));
    EXPECT_EQ(client.events, (std::vector<std::string>{"block", "closed"}));
    EXPECT_EQ(client.blocks, (std::vector<std::string>{"12"}));
    // The mark stays until the teardown closes the link.
    EXPECT_TRUE(client.link.connected());
    const SendResult keepAlive = client.link.send(protocol::keepAlive().wireBytes());
    EXPECT_FALSE(keepAlive.ok);
    EXPECT_TRUE(protocol::keepAliveFailureEndsSession(keepAlive.error)) << keepAlive.error;
    client.link.close();
    EXPECT_FALSE(client.link.connected());
    EXPECT_EQ(client.events.size(), 2u);  // closing it ourselves sends no notice
}

TEST(ServerLink, AFailedConnectIsReportedAndLeavesTheLinkUnmarked) {
    Peer peer;
    const uint16_t unused = peer.port();
    peer.server.close();  // nobody listens there now
    Client client;
    client.link.open("127.0.0.1", unused);
    ASSERT_TRUE(waitUntil([&] { return !client.connectResults.empty(); }));
    EXPECT_EQ(client.connectResults, (std::vector<bool>{false}));
    EXPECT_FALSE(client.link.connected());
    EXPECT_FALSE(client.link.send("x").ok);
    // And again: the login dialog retries on the same link.
    client.link.close();
    Peer second;
    client.connectResults.clear();
    EXPECT_TRUE(client.connectTo(second));
}

}  // namespace
}  // namespace jov::client::link
