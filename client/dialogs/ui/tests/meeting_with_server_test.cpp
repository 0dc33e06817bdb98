// Whole meetings through jov's windows against the real server in demo mode, the other people
// being scripted protocol clients: creating (and a refusal for a taken name), answering
// applications from CApply, inviting, sending out, the candidate host and the host leaving,
// and accepting invitations from CInvite from no meeting, as a member, as a host alone and as
// a host with members (with a candidate, through CChooseHost, and cancelling it).
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

#include "client/dialogs/ui/choose_host_dialog.h"
#include "client/dialogs/ui/create_meeting_dialog.h"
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
using server::testing::ProtocolClient;
using server::testing::ServerProcess;
using testing::G;

constexpr int kWaitMs = 30000;

bool waitForCommand(ProtocolClient& client, const std::string& code) {
    return !testing::nextCommand(client, code, kWaitMs).empty();
}

// A demo user who logged in with a scripted client.
std::unique_ptr<ProtocolClient> person(ServerProcess& server, int32_t number) {
    auto client = std::make_unique<ProtocolClient>(server.tcpPort());
    EXPECT_TRUE(client->logIn(number, "demo").starts_with("11")) << server.log();
    return client;
}

// jov, logged in as 10003 李娜, with its prompts answered from a script (Yes or OK when the
// script is empty) and its modal dialogs handled by the test.
class Jov {
  public:
    explicit Jov(ServerProcess& server) {
        const std::filesystem::path root = folder_.path().toStdString();
        // Timers four times faster: the start-up lock passes sooner.
        const ClientAppSettings settings =
            testing::testAppSettings(root, server.tcpPort(), server.udpPort(), 0.25);
        app_ = std::make_unique<CClientApp>(settings);
        app_->prompts().setAnswerer([this](const ShownPrompt& prompt) {
            prompts.push_back(prompt);
            if (!answers.empty()) {
                const PromptAnswer answer = answers.front();
                answers.pop_front();
                return answer;
            }
            return prompt.buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
        });
        app_->dialogs().setModalObserver([this](QDialog& dialog) {
            if (!onModal) {
                ADD_FAILURE() << "an unexpected modal dialog "
                              << dialog.windowTitle().toStdString();
                dialog.reject();
                return;
            }
            auto handle = std::exchange(onModal, nullptr);
            handle(dialog);
        });
        EXPECT_TRUE(app_->InitInstance());
        testing::pressLogin(*app_, QStringLiteral("10003"), QStringLiteral("demo"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window().isVisible(); }, kWaitMs)) << server.log();
        // Create and apply work once the start-up lock is over.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window().buttonEnabled(21); }, kWaitMs));
    }
    ~Jov() {
        app_->prompts().setAnswerer([](const ShownPrompt&) { return PromptAnswer::Ok; });
    }

    CClientApp& app() { return *app_; }
    CConferenceWnd& window() { return app_->conferenceWindow(); }
    ClientCore& core() { return app_->session().core(); }
    Role role() { return core().meetingState().role(); }
    void press(int button) {
        testing::click(window(), testing::centreOf(window(), button));
        testing::settle();
    }
    bool waitFor(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, kWaitMs);
    }
    // The texts of the prompts shown since the last call, apart from the notice of a missing
    // camera (test machines have none).
    QStringList takePrompts() {
        QStringList texts;
        for (const ShownPrompt& prompt : prompts) {
            if (prompt.text == QStringLiteral("没有视频设备，请检查")) continue;
            texts << prompt.caption + ": " + prompt.text;
        }
        prompts.clear();
        return texts;
    }
    // The enabled flags of send chat, create, send out, apply, leave and candidate host.
    std::vector<bool> meetingButtons() {
        std::vector<bool> flags;
        for (int button : {20, 21, 22, 23, 24, 29}) flags.push_back(window().buttonEnabled(button));
        return flags;
    }

    // Creates a meeting through CCreateMeeting.
    void create(const QString& name, const QString& introduction) {
        onModal = [=](QDialog& shown) {
            auto* dialog = qobject_cast<CCreateMeeting*>(&shown);
            ASSERT_NE(dialog, nullptr);
            dialog->nameField().setText(name);
            dialog->introductionField().setPlainText(introduction);
            dialog->createButton().click();
        };
        press(21);
    }
    // Accepts the newest row of CApply or CInvite with Enter.
    void acceptNewest(CQueueDialog* dialog) {
        ASSERT_NE(dialog, nullptr);
        QTest::keyClick(dialog, Qt::Key_Return);
    }
    bool showsMembers(int count) {
        return waitFor([&] { return window().memberList().rowCount() == count; });
    }

    std::vector<ShownPrompt> prompts;
    std::deque<PromptAnswer> answers;
    std::function<void(QDialog&)> onModal;

  private:
    QTemporaryDir folder_;
    std::unique_ptr<CClientApp> app_;
};

using Flags = std::vector<bool>;
const Flags kIdleButtons = {false, true, false, true, false};
const Flags kHostButtons = {true, false, true, true, true, true};

// The flags without the candidate-host button, which only a host's buttons set.
Flags withoutCandidate(Jov& jov) {
    const Flags flags = jov.meetingButtons();
    return Flags(flags.begin(), flags.begin() + 5);
}

bool idle(Jov& jov) {
    return jov.role() == Role::None && withoutCandidate(jov) == kIdleButtons;
}

TEST(MeetingWithServer, AHostCreatesAnswersApplicationsSendsOutAndHandsOver) {
    ServerProcess server({"--demo", "--fast-hash"});
    ASSERT_TRUE(server.running()) << server.log();
    auto zhang = person(server, 10001);  // holds "周会" already
    zhang->send(protocol::createMeeting(G("张伟"), G("周会"), G("本周计划")));
    ASSERT_TRUE(waitForCommand(*zhang, "150"));
    auto wang = person(server, 10002);
    auto liu = person(server, 10004);
    Jov jov(server);
    EXPECT_TRUE(idle(jov));

    // A taken name is refused with the system line; create and apply work again.
    jov.create(QStringLiteral("周会"), QStringLiteral("重名"));
    ASSERT_TRUE(jov.waitFor([&] {
        return jov.window().chatView().toPlainText().contains(
            QStringLiteral("系统消息：不能创建该会议（有同名会议存在）"));
    }));
    EXPECT_TRUE(jov.waitFor([&] { return idle(jov); }));

    jov.create(QStringLiteral("设计评审"), QStringLiteral("评审新版界面"));
    ASSERT_TRUE(jov.waitFor([&] { return jov.role() == Role::Host; })) << server.log();
    EXPECT_EQ(jov.window().meetingTitle(), G("设计评审"));
    EXPECT_EQ(jov.meetingButtons(), kHostButtons);

    // 王芳 applies and is accepted with Enter; 刘洋 applies and is refused with Esc.
    wang->send(protocol::applyToJoin("10003", "10002", G("王芳"), G("请求加入会议")));
    ASSERT_TRUE(jov.waitFor([&] { return jov.app().dialogs().applyDialog() != nullptr; }));
    CQueueDialog& apply = *jov.app().dialogs().applyDialog();
    EXPECT_TRUE(apply.isVisible());
    jov.acceptNewest(&apply);
    ASSERT_TRUE(waitForCommand(*wang, "31"));
    ASSERT_TRUE(jov.showsMembers(2));
    liu->send(protocol::applyToJoin("10003", "10004", G("刘洋"), G("请求加入会议")));
    ASSERT_TRUE(jov.waitFor([&] { return apply.list().topLevelItemCount() == 2; }));
    QTest::keyClick(&apply, Qt::Key_Escape);
    ASSERT_TRUE(waitForCommand(*liu, "32"));
    ASSERT_TRUE(jov.waitFor(
        [&] { return apply.list().topLevelItem(1)->text(4) == QStringLiteral("已处理"); }));

    // 刘洋 tries again and is accepted with the button, then sent out.
    liu->send(protocol::applyToJoin("10003", "10004", G("刘洋"), G("请求加入会议")));
    ASSERT_TRUE(jov.waitFor([&] { return apply.list().topLevelItemCount() == 3; }));
    apply.acceptButton().click();
    ASSERT_TRUE(waitForCommand(*liu, "31"));
    ASSERT_TRUE(jov.showsMembers(3));
    jov.press(16);
    jov.window().memberList().selectAndShow(2);
    jov.press(22);
    ASSERT_TRUE(waitForCommand(*liu, "51"));
    ASSERT_TRUE(jov.showsMembers(2));
    EXPECT_TRUE(jov.takePrompts().isEmpty());

    // 刘洋 is invited from the online-user list; a second invitation while the first is
    // pending sends nothing.
    jov.press(18);
    ReportList& online = jov.window().onlineUserList();
    int liuRow = -1;
    for (int row = 0; row < online.rowCount(); ++row) {
        if (online.cell(row, 1) == QStringLiteral("刘洋")) liuRow = row;
    }
    ASSERT_GE(liuRow, 0);
    online.setChecked(liuRow, true);
    jov.press(34);
    ASSERT_TRUE(waitForCommand(*liu, "43/   10003"));
    online.setChecked(liuRow, true);
    jov.press(34);
    EXPECT_EQ(jov.takePrompts(),
              QStringList{QStringLiteral("JOV: 被邀人已在您的邀请名单中或已在会议中！")});
    jov.press(16);

    // Leaving without a candidate is refused; the host himself is no candidate.
    jov.press(24);
    jov.window().memberList().selectAndShow(0);
    jov.press(29);
    EXPECT_EQ(jov.takePrompts(),
              (QStringList{QStringLiteral("NOTICE: 现在在会议中还有其他成员，确定要退出吗?"),
                           QStringLiteral("NOTICE: 请先设定候选主持人"),
                           QStringLiteral("JOV: 请选择你要设定的后选主持人")}));
    EXPECT_EQ(jov.role(), Role::Host);
    EXPECT_TRUE(jov.window().buttonEnabled(24));

    // 王芳 is named candidate and takes over when jov leaves.
    jov.window().memberList().selectAndShow(1);
    jov.press(29);
    jov.press(24);
    ASSERT_TRUE(waitForCommand(*wang, "275/   10003"));
    EXPECT_EQ(jov.takePrompts(),
              QStringList{QStringLiteral("NOTICE: 现在在会议中还有其他成员，确定要退出吗?")});
    EXPECT_TRUE(idle(jov));
    EXPECT_EQ(jov.window().meetingTitle(), G("未在会议中"));
    EXPECT_EQ(jov.window().memberList().rowCount(), 0);
    // Leaving a message needs a user chosen in the online-user list.
    jov.press(26);
    EXPECT_EQ(jov.takePrompts(), QStringList{QStringLiteral("JOV: 请先选择您要留言的对象")});
    EXPECT_EQ(server.stop(), 0);
}

TEST(MeetingWithServer, InvitationsAreAcceptedFromNoMeetingAndAsAMember) {
    ServerProcess server({"--demo", "--fast-hash"});
    ASSERT_TRUE(server.running()) << server.log();
    auto zhang = person(server, 10001);
    zhang->send(protocol::createMeeting(G("张伟"), G("周会"), G("本周计划")));
    ASSERT_TRUE(waitForCommand(*zhang, "150"));
    auto wang = person(server, 10002);
    wang->send(protocol::createMeeting(G("王芳"), G("例会"), G("例行")));
    ASSERT_TRUE(waitForCommand(*wang, "150"));
    Jov jov(server);

    // From no meeting: Enter joins 张伟's meeting, no question.
    zhang->send(protocol::invite(std::vector<std::string>{"10003"}));
    ASSERT_TRUE(jov.waitFor([&] { return jov.app().dialogs().inviteDialog() != nullptr; }));
    CQueueDialog* invite = jov.app().dialogs().inviteDialog();
    EXPECT_EQ(invite->list().topLevelItem(0)->text(4), QStringLiteral("周会"));
    EXPECT_EQ(invite->contentText().toPlainText(), QStringLiteral("本周计划"));
    jov.acceptNewest(invite);
    ASSERT_TRUE(waitForCommand(*zhang, "41/   10003"));
    ASSERT_TRUE(jov.waitFor([&] { return jov.role() == Role::Member; }));
    ASSERT_TRUE(jov.showsMembers(2));
    EXPECT_EQ(jov.window().meetingTitle(), G("周会"));
    EXPECT_EQ(withoutCandidate(jov), (Flags{true, false, false, true, true}));

    // As a member: the question, then 61 moves jov into 王芳's meeting.
    wang->send(protocol::invite(std::vector<std::string>{"10003"}));
    ASSERT_TRUE(jov.waitFor([&] { return invite->list().topLevelItemCount() == 2; }));
    jov.acceptNewest(invite);
    ASSERT_TRUE(waitForCommand(*wang, "41/   10003"));
    ASSERT_TRUE(jov.waitFor(
        [&] { return jov.role() == Role::Member && jov.window().meetingTitle() == G("例会"); }));
    EXPECT_EQ(jov.takePrompts(),
              QStringList{QStringLiteral("BRISEN: 您现在在会议中，确认要退出当前会议吗？")});
    ASSERT_TRUE(waitForCommand(*zhang, "271/   10003"));  // 张伟 saw him leave
    ASSERT_TRUE(jov.showsMembers(2));
    EXPECT_EQ(jov.window().memberList().cell(0, 1), QStringLiteral("王芳"));
    EXPECT_EQ(server.stop(), 0);
}

TEST(MeetingWithServer, AHostAcceptsInvitationsAloneWithACandidateAndThroughChooseHost) {
    ServerProcess server({"--demo", "--fast-hash"});
    ASSERT_TRUE(server.running()) << server.log();
    auto zhang = person(server, 10001);
    zhang->send(protocol::createMeeting(G("张伟"), G("周会"), G("本周计划")));
    ASSERT_TRUE(waitForCommand(*zhang, "150"));
    auto wang = person(server, 10002);
    auto liu = person(server, 10004);
    Jov jov(server);
    const auto rowsOf = [](CQueueDialog* dialog) {
        return dialog == nullptr ? 0 : dialog->list().topLevelItemCount();
    };
    const auto inviteJov = [&] {
        const int before = rowsOf(jov.app().dialogs().inviteDialog());
        zhang->send(protocol::invite(std::vector<std::string>{"10003"}));
        ASSERT_TRUE(jov.waitFor([&] {
            CQueueDialog* invite = jov.app().dialogs().inviteDialog();
            return rowsOf(invite) == before + 1 && invite->isVisible();
        }));
    };
    // jov hosts a meeting that `people` join by application.
    const auto hostWithMembers = [&](const QString& meeting, std::vector<ProtocolClient*> people) {
        jov.create(meeting, QStringLiteral("评审新版界面"));
        ASSERT_TRUE(jov.waitFor([&] { return jov.role() == Role::Host; })) << server.log();
        int members = 1;
        for (ProtocolClient* member : people) {
            const std::string id = member == wang.get() ? "10002" : "10004";
            const std::string name = member == wang.get() ? "王芳" : "刘洋";
            const int before = rowsOf(jov.app().dialogs().applyDialog());
            member->send(protocol::applyToJoin("10003", id, G(name), G("请求加入会议")));
            ASSERT_TRUE(jov.waitFor([&] {
                CQueueDialog* apply = jov.app().dialogs().applyDialog();
                return rowsOf(apply) == before + 1 && apply->isVisible();
            }));
            jov.acceptNewest(jov.app().dialogs().applyDialog());
            ASSERT_TRUE(waitForCommand(*member, "31"));
            ASSERT_TRUE(jov.showsMembers(++members));
        }
    };
    const auto joinedZhang = [&] {
        return jov.waitFor([&] {
            return jov.role() == Role::Member && jov.window().meetingTitle() == G("周会") &&
                   jov.window().memberList().rowCount() >= 2;
        });
    };
    const auto leaveZhang = [&] {
        jov.press(24);
        ASSERT_TRUE(jov.waitFor([&] { return idle(jov); }));
    };

    // Alone: one question, 63, the room goes.
    hostWithMembers(QStringLiteral("设计评审"), {});
    jov.takePrompts();
    inviteJov();
    jov.acceptNewest(jov.app().dialogs().inviteDialog());
    ASSERT_TRUE(joinedZhang()) << server.log();
    EXPECT_EQ(jov.takePrompts(),
              QStringList{QStringLiteral("BRISEN: 您现在在会议中，确认要退出当前会议吗？")});
    EXPECT_FALSE(jov.window().roomList().rowCount() > 1);  // only 周会 is left
    leaveZhang();

    // With a member named candidate: two questions, 62 hands the meeting to 王芳.
    hostWithMembers(QStringLiteral("界面评审"), {wang.get()});
    jov.window().memberList().selectAndShow(1);
    jov.press(29);
    jov.takePrompts();
    inviteJov();
    jov.acceptNewest(jov.app().dialogs().inviteDialog());
    ASSERT_TRUE(waitForCommand(*wang, "275/   10003"));
    ASSERT_TRUE(joinedZhang()) << server.log();
    EXPECT_EQ(jov.takePrompts(),
              (QStringList{QStringLiteral("BRISEN: 您现在在会议中，确认要退出当前会议吗？"),
                           QStringLiteral("NOTICE: 现在在会议中还有其他成员，确定要退出吗?")}));
    EXPECT_TRUE(jov.app().dialogs().applyDialog()->isHidden());  // closed with the meeting
    leaveZhang();

    // Without a candidate, CChooseHost: cancelling refuses the invitation (44) ...
    hostWithMembers(QStringLiteral("方案讨论"), {liu.get()});
    inviteJov();
    QStringList lines;
    jov.onModal = [&](QDialog& shown) {
        auto* dialog = qobject_cast<CChooseHost*>(&shown);
        ASSERT_NE(dialog, nullptr);
        for (int row = 0; row < dialog->memberList().count(); ++row) {
            lines << dialog->memberList().item(row)->text();
        }
        QTest::keyClick(dialog, Qt::Key_Escape);
    };
    jov.acceptNewest(jov.app().dialogs().inviteDialog());
    ASSERT_TRUE(waitForCommand(*zhang, "44/   10003"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("李娜"), QStringLiteral("刘洋")}));
    EXPECT_EQ(jov.role(), Role::Host);

    // ... and choosing 刘洋 hands the meeting to him (62).
    inviteJov();
    jov.onModal = [&](QDialog& shown) {
        auto* dialog = qobject_cast<CChooseHost*>(&shown);
        ASSERT_NE(dialog, nullptr);
        dialog->memberList().setCurrentRow(1);
        dialog->chooseButton().click();
    };
    jov.acceptNewest(jov.app().dialogs().inviteDialog());
    ASSERT_TRUE(waitForCommand(*liu, "275/   10003"));
    ASSERT_TRUE(joinedZhang()) << server.log();
    EXPECT_FALSE(jov.onModal);  // the choose-host dialog ran
    EXPECT_EQ(server.stop(), 0);
}

}  // namespace
}  // namespace jov::client
