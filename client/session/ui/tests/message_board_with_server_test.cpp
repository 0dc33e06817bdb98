// jov's message board against the real server in demo mode, driven as a user drives it: a login
// with a waiting message reads it from the notice and answers it; a login that leaves the notice
// unread still opens the conference window; eleven messages while online; a message left for a
// user who has gone offline reaches him at his next login; the manager lists and deletes. The
// files of the log folder are checked byte for byte where they matter.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <filesystem>

#include "client/dialogs/file_set.h"
#include "client/dialogs/ui/read_words_dialog.h"
#include "client/dialogs/ui/report_list.h"
#include "client/dialogs/ui/send_words_dialog.h"
#include "client/dialogs/ui/words_manager_dialog.h"
#include "client/dialogs/ui/words_notice_dialog.h"
#include "client/session/protocol/protocol.h"
#include "client/session/ui/client_app.h"
#include "client/session/ui/testing/test_app_settings.h"
#include "client/session/ui/testing/with_server.h"
#include "client/workspace/ui/tests/window_core.h"
#include "platform/text/gbk.h"
#include "server/testing/protocol_client.h"
#include "server/testing/server_process.h"

namespace jov::client {
namespace {

using namespace std::chrono_literals;
using testing::G;
namespace fs = std::filesystem;

constexpr int kWaitMs = 30000;

// A jov for user 10003 李娜 on the server, its files in a temporary folder.
struct Jov {
    Jov(const server::testing::ServerProcess& server, const QTemporaryDir& folder)
        : root(folder.path().toStdString()),
          app(testing::testAppSettings(root, server.tcpPort(), server.udpPort(), 0.1)) {
        app.prompts().setAnswerer([this](const ShownPrompt& prompt) {
            prompts.push_back(prompt);
            return prompt.buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
        });
    }
    // Types the login and presses the button; the conference window opens later.
    void logIn() {
        ASSERT_TRUE(app.InitInstance());
        testing::pressLogin(app, QStringLiteral("10003"), QStringLiteral("demo"));
    }
    bool windowOpen() {
        return QTest::qWaitFor([&] { return app.conferenceWindow().isVisible(); }, kWaitMs);
    }
    fs::path log() const { return app.settings().paths.messageBoardDirectory(); }
    void exit() {
        testing::click(app.conferenceWindow(), testing::centreOf(app.conferenceWindow(), 33));
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.ended(); }, kWaitMs));
    }

    fs::path root;
    CClientApp app;
    std::vector<ShownPrompt> prompts;
};

// The demo server with 张伟 (10001) online through a scripted client, and a jov not yet started.
class MessageBoardWithServer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.running()) << server.log();
        ASSERT_TRUE(zhang.logIn(10001, "demo").starts_with("11")) << server.log();
    }
    // jov logged in as 李娜 with its conference window open.
    void openJov() {
        jov.logIn();
        ASSERT_TRUE(jov.windowOpen()) << server.log();
    }

    server::testing::ServerProcess server{{"--demo", "--fast-hash"}};
    server::testing::ProtocolClient zhang{server.tcpPort()};
    QTemporaryDir folder;
    Jov jov{server, folder};
};

// Leaves a message and waits until the server has taken it (it answers in order).
void leaveMessage(server::testing::ProtocolClient& from, const std::string& to,
                  const std::string& text) {
    from.send(protocol::leaveMessage(to, text));
    from.send(protocol::requestOnlineUsers());
    ASSERT_FALSE(testing::nextCommand(from, "21").empty());
}

TEST_F(MessageBoardWithServer, AWaitingMessageIsReadFromTheNoticeAndAnswered) {
    leaveMessage(zhang, "10003", G("明天上午九点开会"));

    bool noticeSeen = false;
    jov.app.dialogs().setModalObserver([&](QDialog& shown) {
        auto* notice = dynamic_cast<CWordsNotice*>(&shown);
        if (notice == nullptr) return;
        noticeSeen = true;
        ASSERT_EQ(notice->list().rowCount(), 1);
        EXPECT_EQ(notice->list().cell(0, 1), QStringLiteral("张伟"));
        notice->viewButton().click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice->list().rowCount() == 0; }, kWaitMs));
        EXPECT_EQ(jov.app.dialogs().readWindows().size(), 1u);
        notice->quitButton().click();
    });
    openJov();
    EXPECT_TRUE(noticeSeen);

    ASSERT_EQ(jov.app.dialogs().readWindows().size(), 1u);
    CReadWords& read = *jov.app.dialogs().readWindows()[0];
    EXPECT_EQ(read.idField().text(), QStringLiteral("10001"));
    EXPECT_EQ(read.textField().toPlainText(), QStringLiteral("明天上午九点开会"));
    read.defaultButton().click();  // reply mode
    read.textField().insertPlainText(QStringLiteral("收到，准时参加"));
    read.defaultButton().click();
    const std::string answer = testing::nextCommand(zhang, "82");
    EXPECT_NE(answer.find(G("收到，准时参加")), std::string::npos) << answer;

    // The archive: the message as received and the reply with the own ID as held.
    CFileSet file;
    ASSERT_TRUE(file.Open(jov.log(), 10001));
    ASSERT_EQ(file.count(), 2u);
    EXPECT_EQ(file.fields.id, "10001");
    EXPECT_EQ(file.fields.words, G("明天上午九点开会"));
    file.MoveNext();
    EXPECT_EQ(file.fields.id, "   10003");
    EXPECT_EQ(file.fields.words, G("收到，准时参加"));
    EXPECT_EQ(fs::file_size(jov.log() / "wordslist"), 16u);
    jov.exit();
}

TEST_F(MessageBoardWithServer, LeavingTheNoticeUnreadStillOpensTheWindow) {
    leaveMessage(zhang, "10003", G("有空回电"));
    bool noticeSeen = false;
    jov.app.dialogs().setModalObserver([&](QDialog& shown) {
        if (auto* notice = dynamic_cast<CWordsNotice*>(&shown)) {
            noticeSeen = true;
            notice->reject();  // the close box: as "退出"
        }
    });
    openJov();
    EXPECT_TRUE(noticeSeen);
    EXPECT_TRUE(jov.app.dialogs().readWindows().empty());
    jov.exit();
}

TEST_F(MessageBoardWithServer, ElevenMessagesWhileOnlineAreTenWindowsAndAMessageBox) {
    openJov();
    jov.prompts.clear();
    for (int k = 1; k <= 11; ++k) {
        zhang.send(protocol::leaveMessage("10003", "message " + std::to_string(k)));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !jov.prompts.empty(); }, kWaitMs));
    EXPECT_EQ(jov.app.dialogs().readWindows().size(), 10u);
    EXPECT_TRUE(jov.prompts[0].text.endsWith(QStringLiteral("message 11")));
    CFileSet file;
    ASSERT_TRUE(file.Open(jov.log(), 10001));
    EXPECT_EQ(file.count(), 10u);  // the eleventh is not archived
    jov.exit();
}

TEST_F(MessageBoardWithServer, AMessageForAUserGoneOfflineReachesHimAtHisNextLogin) {
    auto liu = std::make_unique<server::testing::ProtocolClient>(server.tcpPort());
    ASSERT_TRUE(liu->logIn(10004, "demo").starts_with("11")) << server.log();
    openJov();
    CConferenceWnd& window = jov.app.conferenceWindow();
    ReportList& online = window.onlineUserList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return online.rowCount() == 3; }, kWaitMs));

    // The online users' tab, 刘洋 selected, the leave-a-message button; he goes offline while
    // the dialog is open.
    testing::click(window, testing::centreOf(window, 18));
    for (int row = 0; row < online.rowCount(); ++row) {
        if (online.cell(row, 0) == QStringLiteral("10004")) online.selectAndShow(row);
    }
    jov.app.dialogs().setModalObserver([&](QDialog& shown) {
        auto* dialog = dynamic_cast<CSendWords*>(&shown);
        if (dialog == nullptr) return;
        liu.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return online.rowCount() == 2; }, kWaitMs));
        dialog->textField().insertPlainText(QStringLiteral("下午三点开会"));
        dialog->defaultButton().click();
    });
    testing::click(window, testing::centreOf(window, 26));
    CFileSet sent;
    ASSERT_TRUE(sent.Open(jov.log(), 10004));
    EXPECT_EQ(sent.fields.id, "   10003");

    server::testing::ProtocolClient back(server.tcpPort());
    const std::string login = back.logIn(10004, "demo");
    ASSERT_TRUE(login.starts_with("11")) << login;
    EXPECT_EQ(login.substr(14, 2), " 1") << login;  // one waiting message
    back.send(protocol::requestUnreadNotices());
    const std::string notices = testing::nextCommand(back, "57");
    ASSERT_FALSE(notices.empty());
    back.send(protocol::requestStoredMessage("10004", "10003", notices.substr(34, 8)));
    EXPECT_NE(testing::nextCommand(back, "65").find(G("下午三点开会")), std::string::npos);
    jov.exit();
}

TEST_F(MessageBoardWithServer, TheManagerFromTheTrayListsAndDeletes) {
    openJov();
    zhang.send(protocol::leaveMessage("10003", "first"));
    zhang.send(protocol::leaveMessage("10003", "second"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return jov.app.dialogs().readWindows().size() == 2; }, kWaitMs));
    for (CReadWords* read : jov.app.dialogs().readWindows()) read->closeButton().click();

    bool managerSeen = false;
    jov.app.dialogs().setModalObserver([&](QDialog& shown) {
        auto* manager = dynamic_cast<CWordsManager*>(&shown);
        if (manager == nullptr) return;
        managerSeen = true;
        EXPECT_EQ(manager->correspondents().rowCount(), 1);
        ASSERT_EQ(manager->messages().rowCount(), 2);
        manager->messages().selectAndShow(1);
        EXPECT_EQ(manager->textField().toPlainText(), QStringLiteral("second"));
        manager->deleteButton().click();
        EXPECT_EQ(manager->messages().rowCount(), 1);
        manager->reject();
    });
    ASSERT_NE(jov.app.shellDialog(), nullptr);
    jov.app.shellDialog()->runCommand(static_cast<int>(ShellCommand::MessageManager));
    EXPECT_TRUE(managerSeen);
    EXPECT_EQ(fs::file_size(jov.log() / "10001"), 250u);
    jov.exit();
}

}  // namespace
}  // namespace jov::client
