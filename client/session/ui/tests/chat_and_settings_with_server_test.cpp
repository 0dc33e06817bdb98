// jov in a meeting held on the real server by a scripted host (10001 张伟): the settings sheet
// opened from the tray menu sets the chat colour (kept although the sheet is cancelled); chat
// lines to everyone and to the checked host reach him, and each line shows in the colour and
// weight it should have in the user's view; "f12" changes the frame rate and sends nothing.
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "client/dialogs/ui/settings_sheet.h"
#include "client/session/protocol/protocol.h"
#include "client/session/ui/client_app.h"
#include "client/session/ui/testing/test_app_settings.h"
#include "client/session/ui/testing/with_server.h"
#include "client/workspace/ui/tests/window_core.h"
#include "platform/testing/qt/modal_answer.h"
#include "platform/text/gbk.h"
#include "server/testing/protocol_client.h"
#include "server/testing/server_process.h"

namespace jov::client {
namespace {

using namespace std::chrono_literals;
using testing::G;

QTextCharFormat formatOf(QTextEdit& view, const QString& needle) {
    const qsizetype at = view.toPlainText().lastIndexOf(needle);
    EXPECT_GE(at, 0) << needle.toStdString() << " in " << view.toPlainText().toStdString();
    QTextCursor cursor(view.document());
    cursor.setPosition(static_cast<int>(at) + 1);
    return cursor.charFormat();
}

void sendChat(CConferenceWnd& window, const QString& line) {
    window.chatInput().setText(line);
    QTest::keyClick(&window.chatInput(), Qt::Key_Return);
}

TEST(JovWithServer, SettingsFromTheTrayAndChatLinesAsEachSideSeesThem) {
    server::testing::ServerProcess server({"--demo", "--fast-hash"});
    ASSERT_TRUE(server.running()) << server.log();
    server::testing::ProtocolClient host(server.tcpPort());
    ASSERT_TRUE(host.logIn(10001, "demo").starts_with("11")) << server.log();
    host.send(protocol::createMeeting(G("张伟"), G("周会"), G("本周计划")));
    ASSERT_FALSE(testing::nextCommand(host, "150").empty()) << server.log();

    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    const ClientAppSettings settings =
        testing::testAppSettings(root, server.tcpPort(), server.udpPort(), 0.1);
    CClientApp app(settings);
    std::vector<ShownPrompt> prompts;
    app.prompts().setAnswerer([&](const ShownPrompt& prompt) {
        prompts.push_back(prompt);
        return prompt.buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
    });

    // 李娜 logs in and joins 张伟's meeting.
    ASSERT_TRUE(app.InitInstance());
    testing::pressLogin(app, QStringLiteral("10003"), QStringLiteral("demo"));
    CConferenceWnd& window = app.conferenceWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.roomList().rowCount() == 1; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.buttonEnabled(23); }, 30000));
    testing::click(window, testing::centreOf(window, 17));
    window.roomList().selectAndShow(0);
    testing::click(window, testing::centreOf(window, 23));
    ASSERT_FALSE(testing::nextCommand(host, "33").empty());
    host.send(protocol::acceptApplication("10003", G("李娜")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.memberList().rowCount() == 2; }, 30000));

    // The tray's "个人设定": the sheet shows the start frame rate; a colour is chosen, then the
    // sheet is cancelled.
    bool sheetShown = false;
    jov::testing::answerNextModal<CSet>([&](CSet& sheet) {
        sheetShown = true;
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("设置"));
        EXPECT_EQ(sheet.otherPage().frameRateField().text(), QStringLiteral("5"));
        sheet.tabs().setCurrentIndex(1);
        jov::testing::answerNextModal<QColorDialog>([](QColorDialog& dialog) {
            dialog.setCurrentColor(QColor(0, 0, 255));
            dialog.accept();
        });
        QTest::mouseClick(&sheet.otherPage().colourIcon(), Qt::LeftButton);
        sheet.reject();
    });
    prompts.clear();
    ASSERT_NE(app.shellDialog(), nullptr);
    app.shellDialog()->runCommand(static_cast<int>(ShellCommand::Settings));
    EXPECT_TRUE(sheetShown);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, QStringLiteral("thie red is :0 green:0 blue:255"));
    EXPECT_EQ(app.localSettings().chatColour(), 0x00FF0000u);

    QTextEdit& view = window.chatView();
    struct Seen {
        QString text;
        QColor colour;
    };
    std::vector<Seen> seen;

    // To everyone: the host gets it; the user sees it in the chosen colour.
    sendChat(window, QStringLiteral("大家好"));
    EXPECT_NE(testing::nextCommand(host, "69").find(G("李娜:大家好")), std::string::npos);
    seen.push_back({QStringLiteral("李娜:大家好"), QColor(0, 0, 255)});

    // From the host: red.
    host.send(protocol::chatToMeeting("10001", G("欢迎李娜")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view.toPlainText().contains(QStringLiteral("张伟:欢迎李娜")); }, 30000));
    seen.push_back({QStringLiteral("张伟:欢迎李娜"), QColor(255, 0, 0)});

    // To the checked host only.
    window.memberList().setChecked(0, true);
    sendChat(window, QStringLiteral("只给你"));
    EXPECT_NE(testing::nextCommand(host, "69").find(G("李娜对你说:只给你")), std::string::npos);
    seen.push_back({QStringLiteral("对      张伟 说:只给你"), QColor(0, 0, 255)});
    EXPECT_TRUE(window.chatInput().text().isEmpty());

    for (const Seen& line : seen) {
        const QTextCharFormat format = formatOf(view, line.text);
        EXPECT_EQ(format.foreground().color(), line.colour) << line.text.toStdString();
        EXPECT_EQ(format.fontWeight(), QFont::Normal) << line.text.toStdString();
    }

    // "f12": the frame rate changes, the input stays and nothing goes out (the host's next
    // line is the one after it).
    window.memberList().setChecked(0, false);
    sendChat(window, QStringLiteral("f12"));
    EXPECT_EQ(window.chatInput().text(), QStringLiteral("f12"));
    EXPECT_EQ(app.engines().lastBaseFrames(), 12);
    EXPECT_FALSE(view.toPlainText().contains(QStringLiteral("f12")));
    sendChat(window, QStringLiteral("之后"));
    EXPECT_NE(testing::nextCommand(host, "69").find(G("李娜:之后")), std::string::npos);

    prompts.clear();
    testing::click(window, testing::centreOf(window, 33));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.ended(); }, 30000));
    EXPECT_EQ(server.stop(), 0);
}

}  // namespace
}  // namespace jov::client
