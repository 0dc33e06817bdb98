// The session wired together against a scripted server on loopback: login through the real
// link, the conference window's first command, the announcements of all 16 sockets, the
// keep-alive, the timers' scale, and the teardown when the server closes the connection.
#include "client/link/client_session.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <set>

#include "client/link/tests/event_loop.h"
#include "client/session/protocol/protocol.h"
#include "client/testing/recording_outside.h"

namespace jov::client::link {
namespace {

using client::testing::G;
using client::testing::withZeros;
using testing::waitUntil;

struct ScriptedServer {
    ScriptedServer() {
        testing::application();
        EXPECT_TRUE(tcp.listen(QHostAddress::LocalHost, 0));
        EXPECT_TRUE(udp.bind(QHostAddress::LocalHost, 0));
    }
    // Waits until the bytes received so far contain `text`.
    bool receives(const std::string& text) {
        return waitUntil([&] {
            if (socket == nullptr && tcp.hasPendingConnections()) {
                socket = tcp.nextPendingConnection();
            }
            if (socket != nullptr) received += socket->readAll().toStdString();
            return received.find(text) != std::string::npos;
        });
    }
    void write(const std::string& bytes) {
        socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
        socket->flush();
    }
    // Announcements received: socket index by source port.
    std::map<uint16_t, std::string> announcements() {
        while (udp.hasPendingDatagrams()) {
            QByteArray datagram(static_cast<qsizetype>(udp.pendingDatagramSize()), '\0');
            QHostAddress from;
            quint16 port = 0;
            udp.readDatagram(datagram.data(), datagram.size(), &from, &port);
            seen[port] = datagram.toStdString();
        }
        return seen;
    }

    QTcpServer tcp;
    QUdpSocket udp;
    QTcpSocket* socket = nullptr;
    std::string received;
    std::map<uint16_t, std::string> seen;
};

struct Shell {
    explicit Shell(const ScriptedServer& server, double scale) {
        settings.tcpPort = server.tcp.serverPort();
        settings.udpPort = server.udp.localPort();
        settings.mediaPorts = {0, 0, {}};
        settings.timerScale = scale;
        session = std::make_unique<ClientSession>(
            ShellParts{view, prompts, dialogs, engines, clock, sockets}, settings);
        session->setOnLoginEnd([this](LoginEnd how) {
            loginEnds.push_back(how);
            if (how == LoginEnd::Ok) session->startConferenceWindow();
        });
        session->setOnEndProgram([this] { ++programEnds; });
    }

    client::testing::RecordingView view;
    client::testing::ScriptedPrompts prompts;
    client::testing::RecordingDialogs dialogs;
    client::testing::RecordingEngines engines;
    client::testing::FixedClock clock;
    MediaSocketSet sockets;
    SessionSettings settings;
    std::unique_ptr<ClientSession> session;
    std::vector<LoginEnd> loginEnds;
    int programEnds = 0;
};

TEST(ClientSession, LogsInOpensTheWindowAnnouncesEverySocketAndKeepsTheLinkAlive) {
    ScriptedServer server;
    // Every period a hundredth: the announcements every 50 ms, the keep-alive every 180 ms.
    Shell shell(server, 0.01);
    ASSERT_TRUE(shell.session->login().press({10003, "secret", "127.0.0.1"}));
    ASSERT_TRUE(server.receives("11/   10003/    secret/"));
    server.write(G("11/    王小明/ 0"));
    ASSERT_TRUE(server.receives(withZeros("21/ 1", 2)));
    EXPECT_EQ(shell.loginEnds, (std::vector<LoginEnd>{LoginEnd::Ok}));
    EXPECT_TRUE(shell.session->conferenceWindowOpen());
    EXPECT_EQ(shell.session->core().session().ownName, G("王小明"));

    ASSERT_TRUE(waitUntil([&] { return server.announcements().size() == 16; }));
    std::set<int> indices;
    for (const auto& [port, datagram] : server.announcements()) {
        ASSERT_EQ(datagram.size(), 20u);
        EXPECT_EQ(datagram.substr(0, 8), "   10003");
        const int index = std::stoi(datagram.substr(8, 2));
        indices.insert(index);
        EXPECT_EQ(shell.sockets.port(index), port) << index;
    }
    EXPECT_EQ(indices.size(), 16u);
    EXPECT_TRUE(server.receives(withZeros("x", 1)));

    // The server answers the window's start: the lists go on as the core asks for them.
    server.write(G("21 1/   10003    王小明6552"));
    EXPECT_TRUE(server.receives(withZeros("22/ 1", 2)));
    server.write("23");
    ASSERT_TRUE(waitUntil([&] { return shell.view.onlineUsers.size() == 1; }));
    EXPECT_EQ(shell.view.onlineUsers[0].name, G("    王小明"));

    // The server goes away: the one teardown runs once and ends the program.
    server.socket->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return shell.programEnds == 1; }));
    EXPECT_EQ(shell.prompts.texts().back(), G("您已与服务器断开连接,请重新连接"));
    EXPECT_FALSE(shell.session->link().connected());
    EXPECT_FALSE(shell.session->timers().running(static_cast<int>(TimerId::KeepAlive)));
    EXPECT_FALSE(shell.session->timers().running(protocol::announcementTimer(0)));
    const auto& calls = shell.engines.calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "speechRemoveAll"), calls.end());
}

TEST(ClientSession, ACloseDuringLoginIsLeftToTheTimeOut) {
    ScriptedServer server;
    Shell shell(server, 0.01);  // timer 0 ticks every 10 ms: the dialog gives up after ~320 ms
    ASSERT_TRUE(shell.session->login().press({10003, "secret", "127.0.0.1"}));
    ASSERT_TRUE(server.receives("11/"));
    server.socket->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return !shell.loginEnds.empty(); }));
    EXPECT_EQ(shell.loginEnds, (std::vector<LoginEnd>{LoginEnd::Cancel}));
    EXPECT_EQ(shell.prompts.texts(), (std::vector<std::string>{G("连接超时，请稍侯再连")}));
    EXPECT_EQ(shell.programEnds, 0);
}

}  // namespace
}  // namespace jov::client::link
