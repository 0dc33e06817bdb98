// The login dialog's rules: field checks, the LAN address, the answers and their retry
// questions, and the time-out that keeps counting across attempts.
#include "client/session/login_sequence.h"

#include <gtest/gtest.h>

#include "client/testing/recording_outside.h"

namespace jov::client {
namespace {

using namespace testing;

// Records each open as "server:port" and counts closes. No connection is made.
struct FakeLink : LoginLink {
    void open(std::string_view server, uint16_t port) override {
        opened.push_back(std::string(server) + ":" + std::to_string(port));
    }
    void close() override { ++closes; }
    std::vector<std::string> opened;
    int closes = 0;
};

// Every end reason is collected in order, so tests can check that the dialog ended exactly once.
struct LoginFixture {
    LoginFixture() {
        login.setOnEnd([this](LoginEnd how) { ends.push_back(how); });
    }
    // The server's text, and the notices it posts handed to the dialog as the link would.
    void answer(std::string_view utf8) {
        f.dispatch(utf8);
        for (const auto& [notice, parameter] : f.notices.posted) login.onNotice(notice);
        f.notices.posted.clear();
    }
    void ticks(int n) {
        for (int k = 0; k < n; ++k) login.onTimer();
    }

    CoreFixture f;
    FakeLink link;
    std::vector<std::string> addresses{"10.0.0.5", "192.168.1.20", "192.168.2.7"};
    // Declared after `f`, `link` and `addresses`, because members are initialised in declaration
    // order and this initialiser uses all three. The address lambda reads `addresses` at call
    // time, so a test can replace the list before pressing. 7000 is the port it connects to.
    LoginSequence login{f.core, link, [this] { return addresses; }, 7000};
    std::vector<LoginEnd> ends;
};

const LoginFields kFields{10003, "secret", "meet.example"};

// Nothing is sent until the connect reports success. The login then carries the last of the three
// addresses and starts the Login timer. Acceptance ends the dialog with Ok and stops the timer.
TEST(LoginSequence, ConnectsSendsTheLoginWithTheLastLanAddressAndEndsOnAcceptance) {
    LoginFixture t;
    ASSERT_TRUE(t.login.press(kFields));
    EXPECT_EQ(t.link.opened, (std::vector<std::string>{"meet.example:7000"}));
    EXPECT_TRUE(t.f.takeSent().empty());  // nothing before the connection stands
    t.login.connectFinished(true);
    EXPECT_EQ(t.f.takeSent(),
              (std::vector<std::string>{"11/   10003/    secret/    192.168.2.7v1.1"}));
    EXPECT_EQ(t.f.timers.running, (std::map<TimerId, int>{{TimerId::Login, 1000}}));
    EXPECT_EQ(t.f.core.session().ownId, "   10003");
    t.answer("11/    王小明/ 0");
    EXPECT_EQ(t.ends, (std::vector<LoginEnd>{LoginEnd::Ok}));
    EXPECT_FALSE(t.f.timers.isRunning(TimerId::Login));
    EXPECT_EQ(t.f.core.session().ownName, G("王小明"));
}

// Both refusal codes and a failed connect ask one Yes/No question captioned JOV. Yes closes the
// link and returns to editing without ending. No ends with Cancel.
TEST(LoginSequence, RefusalsAndFailedConnectsAskWhetherToRetry) {
    struct Case {
        const char* name;
        const char* serverText;  // nothing: the connect fails
        const char* question;
    };
    const Case cases[] = {
        {"wrong password", "12", "用户ID或密码有误，继续尝试吗?"},
        {"ID in use", "13", "本ID号正在使用中，继续尝试吗?"},
        {"no connection", nullptr, "连接到服务器有误，请检查您的服务器地址，继续尝试吗?"},
    };
    for (const Case& c : cases) {
        for (bool retry : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (retry ? ", yes" : ", no"));
            LoginFixture t;
            // The prompt fake gives this answer to the single question.
            t.f.prompts.answers = {retry ? PromptAnswer::Yes : PromptAnswer::No};
            t.login.press(kFields);
            if (c.serverText != nullptr) {
                t.login.connectFinished(true);
                t.answer(c.serverText);
            } else {
                t.login.connectFinished(false);
            }
            ASSERT_EQ(t.f.prompts.shown.size(), 1u);
            EXPECT_EQ(t.f.prompts.shown[0].text, G(c.question));
            EXPECT_EQ(t.f.prompts.shown[0].caption, "JOV");
            EXPECT_EQ(t.f.prompts.shown[0].buttons, PromptButtons::YesNo);
            if (retry) {
                EXPECT_EQ(t.link.closes, 1);
                EXPECT_EQ(t.login.state(), LoginSequence::State::Editing);
                EXPECT_TRUE(t.ends.empty());
            } else {
                EXPECT_EQ(t.ends, (std::vector<LoginEnd>{LoginEnd::Cancel}));
            }
        }
    }
}

// The Login timer is not restarted by the second press. After 20 ticks before the retry and 11
// after, the counter stands at 31. The next tick ends the dialog with the time-out prompt, and a
// later acceptance adds no second end.
TEST(LoginSequence, TheTimeOutCountsOnAcrossARetryAndEndsTheDialog) {
    LoginFixture t;
    t.login.press(kFields);
    t.login.connectFinished(true);
    t.ticks(20);
    t.answer("12");  // Yes: try again; the timer goes on
    EXPECT_TRUE(t.f.timers.isRunning(TimerId::Login));
    ASSERT_TRUE(t.login.press({10003, "right", "meet.example"}));
    t.login.connectFinished(true);
    t.ticks(11);  // counter 31: not yet
    EXPECT_TRUE(t.ends.empty());
    t.ticks(1);  // the 32nd tick since the first connection
    EXPECT_EQ(t.ends, (std::vector<LoginEnd>{LoginEnd::Cancel}));
    EXPECT_EQ(t.f.promptTexts().back(), G("连接超时，请稍侯再连"));
    EXPECT_FALSE(t.f.timers.isRunning(TimerId::Login));
    t.answer("11/    王小明/ 0");  // too late
    EXPECT_EQ(t.ends.size(), 1u);
}

// With two unread messages, the acceptance requests them and stops the timer but does not end the
// dialog. Only the LoginComplete notice from the closed notice dialog ends it with Ok.
TEST(LoginSequence, UnreadMessagesHoldTheDialogUntilTheNoticeCompletesIt) {
    LoginFixture t;
    t.login.press(kFields);
    t.login.connectFinished(true);
    t.f.takeSent();
    t.answer("11/    王小明/ 2");
    EXPECT_EQ(t.f.takeSent(), (std::vector<std::string>{withZeros("57", 1)}));
    EXPECT_FALSE(t.f.timers.isRunning(TimerId::Login));
    EXPECT_TRUE(t.ends.empty());
    t.login.onNotice(LinkNotice::LoginComplete);  // the notice dialog closed
    EXPECT_EQ(t.ends, (std::vector<LoginEnd>{LoginEnd::Ok}));
}

// The ID must lie in 1..99999999 and the password may have at most 10 characters. Each refusal
// prompts, connects nowhere and stays in editing. The last press checks that both upper bounds are
// accepted.
TEST(LoginSequence, FieldChecksAndALoopbackAddressStopBeforeConnecting) {
    const std::vector<std::pair<LoginFields, const char*>> refused = {
        {{0, "pw", "s"}, "请输入一个介于 1 和 99999999 之间的整数。"},
        {{100000000, "pw", "s"}, "请输入一个介于 1 和 99999999 之间的整数。"},
        {{10003, "12345678901", "s"}, "请输入不超过 10 个字符。"},
    };
    for (const auto& [fields, message] : refused) {
        LoginFixture t;
        EXPECT_FALSE(t.login.press(fields));
        EXPECT_EQ(t.f.promptTexts(), (std::vector<std::string>{G(message)}));
        EXPECT_TRUE(t.link.opened.empty());
        EXPECT_EQ(t.login.state(), LoginSequence::State::Editing);
    }
    LoginFixture t;
    EXPECT_TRUE(t.login.press({99999999, "1234567890", "s"}));

    // A machine whose only address is loopback cannot take part, unless its server is on
    // loopback too. An address starting with 127 on another interface is no reason to stop.
    const struct {
        std::vector<std::string> addresses;
        std::string server;
        bool refused;
    } local[] = {
        {{}, "192.168.1.9", true},
        {{}, "meeting.example.net", true},
        {{}, "127.0.0.1", false},
        {{}, "localhost", false},
        {{"10.0.0.5"}, "192.168.1.9", false},
        {{"192.168.1.20", "127.0.0.1"}, "192.168.1.9", false},
    };
    for (const auto& c : local) {
        LoginFixture t;
        t.addresses = c.addresses;
        EXPECT_EQ(t.login.press({10003, "pw", c.server}), !c.refused) << c.server;
        if (c.refused) {
            EXPECT_EQ(t.f.promptTexts(),
                      (std::vector<std::string>{G("检测IP地址有误，请重新启动JOV")}));
            EXPECT_EQ(t.ends, (std::vector<LoginEnd>{LoginEnd::Cancel}));
            EXPECT_TRUE(t.link.opened.empty());
        } else {
            EXPECT_EQ(t.link.opened, (std::vector<std::string>{c.server + ":7000"}));
        }
    }
}

}  // namespace
}  // namespace jov::client
