// jov against the real meeting server in demo mode: a demo account logs in, sees who is online
// and the room a scripted host (10001 张伟) holds, applies, is accepted, reads the host's chat
// line, and leaves through the exit button's teardown. Screenshot of the window in that meeting.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "client/session/protocol/protocol.h"
#include "client/session/ui/client_app.h"
#include "client/session/ui/testing/test_app_settings.h"
#include "client/session/ui/testing/with_server.h"
#include "client/workspace/ui/tests/window_core.h"
#include "platform/testing/qt/widget_screenshot.h"
#include "platform/text/gbk.h"
#include "server/testing/protocol_client.h"
#include "server/testing/server_process.h"

namespace jov::client {
namespace {

using namespace std::chrono_literals;
using testing::G;

// Reads the host's commands without blocking the window's event loop, until one starts with
// `code`.
bool waitForCommand(server::testing::ProtocolClient& host, const std::string& code) {
    return QTest::qWaitFor(
        [&] {
            while (auto command = host.next(5ms)) {
                if (command->starts_with(code)) return true;
            }
            return false;
        },
        30000);
}

TEST(JovWithServer, ADemoUserLogsInSeesTheDirectoryJoinsAMeetingAndLeaves) {
    server::testing::ServerProcess server({"--demo", "--fast-hash"});
    ASSERT_TRUE(server.running()) << server.log();

    // 张伟 holds "周会".
    server::testing::ProtocolClient host(server.tcpPort());
    ASSERT_TRUE(host.logIn(10001, "demo").starts_with("11")) << server.log();
    host.send(protocol::createMeeting(G("张伟"), G("周会"), G("本周计划")));
    ASSERT_TRUE(waitForCommand(host, "150")) << server.log();

    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    // Timers ten times faster: the start-up lock of create and apply passes sooner.
    const ClientAppSettings settings =
        testing::testAppSettings(root, server.tcpPort(), server.udpPort(), 0.1);
    CClientApp app(settings);
    std::vector<QString> prompts;
    app.prompts().setAnswerer([&](const ShownPrompt& prompt) {
        prompts.push_back(prompt.text);
        return prompt.buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
    });

    ASSERT_TRUE(app.InitInstance());
    testing::pressLogin(app, QStringLiteral("10003"), QStringLiteral("demo"));
    CConferenceWnd& window = app.conferenceWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 30000)) << server.log();

    // Who is online and the host's room.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window.onlineUserList().rowCount() == 2 && window.roomList().rowCount() == 1;
        },
        30000));
    std::vector<QString> online = {window.onlineUserList().cell(0, 1),
                                   window.onlineUserList().cell(1, 1)};
    std::sort(online.begin(), online.end());
    EXPECT_EQ(online, (std::vector<QString>{QStringLiteral("张伟"), QStringLiteral("李娜")}));
    EXPECT_EQ(window.roomList().cell(0, 0), QStringLiteral("周会"));
    EXPECT_EQ(window.roomList().cell(0, 1), QStringLiteral("10001"));
    EXPECT_EQ(window.videoLabel(0), G("李娜"));

    // Apply to the room once the start-up lock is over; the host accepts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.buttonEnabled(23); }, 30000));
    testing::click(window, testing::centreOf(window, 17));
    window.roomList().selectAndShow(0);
    testing::click(window, testing::centreOf(window, 23));
    ASSERT_TRUE(waitForCommand(host, "33"));
    host.send(protocol::acceptApplication("10003", G("李娜")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.memberList().rowCount() == 2; }, 30000));
    EXPECT_EQ(window.memberList().cell(0, 0), QStringLiteral("10001"));
    EXPECT_EQ(window.memberList().cell(0, 2), QStringLiteral("主持人"));
    EXPECT_EQ(window.meetingTitle(), G("周会"));

    host.send(protocol::chatToMeeting("10001", G("欢迎李娜，我们开始吧")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.chatView().toPlainText().contains(QStringLiteral("欢迎李娜")); },
        30000));
    testing::click(window, testing::centreOf(window, 16));
    jov::testing::saveScreenshot(window, QStringLiteral("conference_window_with_server"));

    // The exit button: the teardown's message, and the server sees the user go.
    prompts.clear();
    testing::click(window, testing::centreOf(window, 33));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.ended(); }, 30000));
    EXPECT_EQ(prompts, std::vector<QString>{QStringLiteral("您已与服务器断开连接,请重新连接")});
    EXPECT_TRUE(waitForCommand(host, "273/   10003"));  // the member left and went offline
    EXPECT_EQ(server.stop(), 0);
}

}  // namespace
}  // namespace jov::client
