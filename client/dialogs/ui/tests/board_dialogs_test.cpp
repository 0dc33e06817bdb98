// The message board's windows over the real client core with recording outsides and real files:
// the login's notice reading a message into a read window and completing the login, reading and
// answering, the eleventh message, leaving a message, and the manager. Screenshots of each.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "client/dialogs/ui/read_words_dialog.h"
#include "client/dialogs/ui/report_list.h"
#include "client/dialogs/ui/send_words_dialog.h"
#include "client/dialogs/ui/window_dialogs.h"
#include "client/dialogs/ui/words_manager_dialog.h"
#include "client/dialogs/ui/words_notice_dialog.h"
#include "client/session/protocol/protocol.h"
#include "client/testing/recording_outside.h"
#include "platform/testing/qt/widget_screenshot.h"

namespace jov::client {
namespace {

using testing::G;
namespace fs = std::filesystem;

// The link's notices: posted (handled after the current event) to its notification window.
struct PostingNotices : NotificationWindow {
    // Each notice is recorded at once, then delivered on a zero-delay timer so it runs after the
    // current event, like a posted message. target is read at delivery time, so a notice whose
    // target was cleared in the meantime goes nowhere.
    void post(LinkNotice notice, int parameter) override {
        posted.emplace_back(notice, parameter);
        QTimer::singleShot(0, [this, notice, parameter] {
            if (target != nullptr) target->post(notice, parameter);
        });
    }
    NotificationWindow* target = nullptr;
    std::vector<std::pair<LinkNotice, int>> posted;
};

// The real core with the window client's side dialogs on a private message folder.
struct BoardCore {
    BoardCore() {
        // mkdtemp replaces the XXXXXX in place and creates the folder. Each test gets its own
        // message folder, which the destructor removes.
        std::string pattern = (fs::temp_directory_path() / "jov-board-ui-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) folder = pattern;
        core.archive().open(folder);
        // The getter and setter for the notice target let the board dialogs take over the
        // notification window while one of them runs, and restore it afterwards.
        dialogs.attachBoard(
            BoardParts{core.archive(), core.session(), server, clock, core.readMessages(),
                       core.unreadNotices(), [this] { return notices.target; },
                       [this](NotificationWindow* w) { notices.target = w; }, login});
        core.setLogin(10003, "127.0.0.1", "");
    }
    // Read windows are closed before the archive closes and before the folder is deleted under
    // them.
    ~BoardCore() {
        dialogs.closeReadWindows();
        core.archive().close();
        fs::remove_all(folder);
    }
    void dispatch(const protocol::ServerCommandBody& command) {
        core.DispatchServerText(protocol::formatServerCommand(command));
    }
    // The login carries 0 unread messages, so no notice dialog opens. The sent list is cleared so
    // each test sees only its own traffic.
    void logIn() {
        dispatch(protocol::LoginAccepted{G("王小明"), 0});
        core.startConferenceWindow();
        server.sent.clear();
    }
    // The date and time are fixed for every message, so archive records and history lines are
    // predictable. requested becomes the first field of StoredMessage.
    void message(const std::string& id, const std::string& name, const std::string& text,
                 bool requested = false) {
        dispatch(
            protocol::StoredMessage{requested, id, G(name), "2024-05-01", "12:30:05", G(text)});
    }
    // takeSent returns what the server recorded and leaves the list empty for the next check.
    std::vector<std::string> takeSent() { return std::exchange(server.sent, {}); }

    fs::path folder;
    testing::RecordingServer server;
    PostingNotices notices;
    testing::RecordingNotices login;
    testing::RecordingView view;
    testing::ScriptedPrompts prompts;
    WindowDialogs dialogs{prompts};
    testing::RecordingEngines engines;
    testing::ManualTimers timers;
    testing::RecordingProgram program;
    testing::FixedClock clock;
    ClientCore core{
        Outside{server, notices, view, prompts, dialogs, engines, timers, program, clock}};
};

void pressAltEnter(QWidget& window) {
    QTest::keyClick(&window, Qt::Key_Return, Qt::AltModifier);
}

// The unread count of 2 makes the UnreadNotices dispatch run the notice dialog modally. The
// observer runs inside that modal call and drives the dialog, and quitting it lets the dispatch
// return.
TEST(BoardDialogs, TheLoginNoticeReadsAMessageAndCompletesTheLogin) {
    BoardCore b;
    b.dispatch(protocol::LoginAccepted{G("王小明"), 2});
    b.takeSent();
    bool seen = false;
    b.dialogs.setModalObserver([&](QDialog& shown) {
        // A reference dynamic_cast throws if a different dialog appears, which fails the test.
        auto& notice = dynamic_cast<CWordsNotice&>(shown);
        seen = true;
        EXPECT_EQ(b.notices.target, &notice.notice());
        ASSERT_EQ(notice.list().rowCount(), 2);
        EXPECT_EQ(notice.list().cell(0, 0), QStringLiteral("10007"));
        EXPECT_EQ(notice.list().cell(1, 4), QStringLiteral("有留言"));
        jov::testing::saveScreenshot(notice, QStringLiteral("words_notice"));

        notice.viewButton().click();  // the first row is selected
        // Viewing sends exactly one request and greys the view button until the stored message
        // comes back.
        EXPECT_EQ(b.takeSent(), std::vector<std::string>{"86/   10003/   10007/12:30:05"});
        EXPECT_FALSE(notice.viewButton().isEnabled());
        b.message("   10007", "      李四", "明天上午九点开会", true);  // 65
        QTest::qWait(20);                                               // 2034 is posted
        EXPECT_TRUE(notice.viewButton().isEnabled());
        EXPECT_EQ(notice.list().rowCount(), 1);
        ASSERT_EQ(b.dialogs.readWindows().size(), 1u);  // and takes input beside the notice
        EXPECT_TRUE(b.dialogs.readWindows()[0]->isEnabled());
        // Quitting ends the modal run, so the dispatch below returns.
        notice.quitButton().click();
    });
    b.dispatch(
        protocol::UnreadNotices{{{"   10007", G("      李四"), "2024-05-01", "12:30:05", 0},
                                 {"   10009", G("      张三"), "2024-05-01", "13:00:00", 1}}});
    // seen guards against the observer never having run at all.
    EXPECT_TRUE(seen);
    EXPECT_EQ(b.login.posted,
              (std::vector<std::pair<LinkNotice, int>>{{LinkNotice::LoginComplete, 0}}));
    EXPECT_EQ(b.notices.target, nullptr);  // given back
    // Read during the login, the message is archived and its writer listed.
    EXPECT_EQ(fs::file_size(b.folder / "10007"), 250u);
    EXPECT_EQ(b.core.archive().correspondents().count(), 1u);
}

// The first window is closed, then a second message from the same writer arrives. Exactly one
// window is open again, and its history holds both messages.
TEST(BoardDialogs, AReadWindowShowsTheHistoryAndSendsTheReply) {
    BoardCore b;
    b.logIn();
    b.message("   10007", "      李四", "第一条");
    ASSERT_EQ(b.dialogs.readWindows().size(), 1u);
    b.dialogs.readWindows()[0]->close();
    b.message("   10007", "      李四", "第二条");
    ASSERT_EQ(b.dialogs.readWindows().size(), 1u);
    CReadWords& window = *b.dialogs.readWindows()[0];
    EXPECT_EQ(window.windowTitle(), QStringLiteral("阅读留言(回复快捷键:ALT+ENTER)"));
    EXPECT_EQ(window.idField().text(), QStringLiteral("10007"));
    EXPECT_EQ(window.nameField().text(), QStringLiteral("李四"));
    EXPECT_EQ(window.textField().toPlainText(), QStringLiteral("第二条"));
    EXPECT_FALSE(window.expanded());
    jov::testing::saveScreenshot(window, QStringLiteral("read_words"));
    window.historyToggle().click();
    EXPECT_TRUE(window.expanded());
    EXPECT_EQ(window.historyToggle().text(), QStringLiteral("留言记录 <<"));
    // The history lists the newest first, each entry as a date, time and id line followed by the
    // text.
    EXPECT_EQ(window.historyField().toPlainText().toStdString(),
              "2024-05-01 12:30:05 10007\n第二条\n2024-05-01 12:30:05 10007\n第一条\n");
    jov::testing::saveScreenshot(window, QStringLiteral("read_words_history"));

    // The first Alt+Enter switches to reply mode and clears the text; the second Alt+Enter sends.
    pressAltEnter(window);  // reply mode
    EXPECT_EQ(window.defaultButton().text(), QStringLiteral("发  送"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("回复快捷键:ALT+ENTER"));
    EXPECT_TRUE(window.textField().toPlainText().isEmpty());
    window.textField().insertPlainText(QStringLiteral("收到"));
    // The QPointer turns null once the window is deleted. The short wait lets its deferred
    // deletion run.
    QPointer<CReadWords> alive(&window);
    pressAltEnter(window);
    EXPECT_EQ(b.takeSent(),
              std::vector<std::string>{testing::withZeros("73/   10007/" + G("收到"), 2)});
    QTest::qWait(10);
    EXPECT_TRUE(alive.isNull());  // closed and gone
    // After the reply, read slot 0 is empty.
    EXPECT_FALSE(b.core.readMessages().slot(0).has_value());
    EXPECT_EQ(fs::file_size(b.folder / "10007"), 750u);
}

TEST(BoardDialogs, TheEleventhMessageWhileTenWindowsAreOpenIsOnlyAMessageBox) {
    BoardCore b;
    b.logIn();
    // Ids run from 10100 to 10110, one message each. The first ten open read windows and the
    // eleventh, 10110, only prompts.
    for (int k = 0; k < 11; ++k) b.message("   " + std::to_string(10100 + k), "      某人", "hi");
    EXPECT_EQ(b.dialogs.readWindows().size(), 10u);
    ASSERT_EQ(b.prompts.shown.size(), 1u);
    EXPECT_EQ(b.prompts.shown[0].text, "ID:   10110 " + G("姓名:      某人 给您留言") + "\r\bhi");
    EXPECT_FALSE(fs::exists(b.folder / "10110"));  // not archived
}

TEST(BoardDialogs, LeavingAMessageFromTheMeetingWindow) {
    BoardCore b;
    b.logIn();
    // The online list holds the user and 李四. The online tab with selection 1 makes 李四 the
    // recipient of the new message.
    b.dispatch(
        protocol::OnlineUsers{{{"10003", G("王小明"), 65, 52}, {"10007", G("李四"), 65, 52}}});
    b.view.tab = ListTab::OnlineUsers;
    b.view.onlineUserSelection = 1;
    b.takeSent();
    b.dialogs.setModalObserver([&](QDialog& shown) {
        auto& dialog = dynamic_cast<CSendWords&>(shown);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("发送留言(发送快捷键:ALT+ENTER)"));
        EXPECT_EQ(dialog.nameField().text(), QStringLiteral("李四"));
        dialog.textField().insertPlainText(QString(120, QChar(0x4F60)));  // 你: two bytes each
        EXPECT_EQ(dialog.textField().toPlainText().size(), 100);          // 200 bytes at most
        dialog.textField().clear();
        // An empty text only prompts, and the dialog stays open for the next input.
        dialog.defaultButton().click();
        EXPECT_EQ(b.prompts.shown.back().text, G("不能发送空信息!"));
        dialog.textField().insertPlainText(QStringLiteral("下午三点开会"));
        jov::testing::saveScreenshot(dialog, QStringLiteral("send_words"));
        pressAltEnter(dialog);
    });
    b.core.pressButton(SkinButton::LeaveMessage);
    EXPECT_EQ(b.takeSent(),
              std::vector<std::string>{testing::withZeros("73/   10007/" + G("下午三点开会"), 2)});
    // The sent message is archived under the recipient's id, and the record carries the sender's
    // own id.
    CFileSet file;
    ASSERT_TRUE(file.Open(b.folder, 10007));
    EXPECT_EQ(file.fields.id, "   10003");
    EXPECT_EQ(file.fields.words, G("下午三点开会"));
}

TEST(BoardDialogs, TheManagerListsAndDeletes) {
    BoardCore b;
    b.logIn();
    // With no correspondents yet, runMessageManager only prompts.
    b.dialogs.runMessageManager();  // nothing yet: a message box instead
    EXPECT_EQ(b.prompts.texts(), std::vector<std::string>{G("您现在没有留言信息")});
    b.message("   10007", "      李四", "第一条留言");
    b.message("   10009", "      张三", "hello");
    // The read windows are closed first, so the manager is the only dialog the observer sees.
    b.dialogs.closeReadWindows();
    b.dialogs.setModalObserver([&](QDialog& shown) {
        auto& manager = dynamic_cast<CWordsManager&>(shown);
        ASSERT_EQ(manager.correspondents().rowCount(), 2);
        EXPECT_EQ(manager.correspondents().cell(1, 1), QStringLiteral("张三"));
        ASSERT_EQ(manager.messages().rowCount(), 1);
        // The message column shows a shortened preview of the text, while the text field holds the
        // whole message.
        EXPECT_EQ(manager.messages().cell(0, 3), QStringLiteral("第一..."));
        EXPECT_EQ(manager.textField().toPlainText(), QStringLiteral("第一条留言"));
        jov::testing::saveScreenshot(manager, QStringLiteral("words_manager"));
        manager.correspondents().selectAndShow(1);
        EXPECT_EQ(manager.textField().toPlainText(), QStringLiteral("hello"));
        // Deleting 张三's only message empties the list and the text field.
        manager.deleteButton().click();
        EXPECT_EQ(manager.messages().rowCount(), 0);
        EXPECT_TRUE(manager.textField().toPlainText().isEmpty());
        // reject ends the manager's modal run so the call below returns.
        manager.reject();
    });
    b.dialogs.runMessageManager();
    // Deletion empties file 10009 to 0 bytes, while 10007 keeps its one 250-byte record.
    EXPECT_EQ(fs::file_size(b.folder / "10009"), 0u);
    EXPECT_EQ(fs::file_size(b.folder / "10007"), 250u);
}

}  // namespace
}  // namespace jov::client
