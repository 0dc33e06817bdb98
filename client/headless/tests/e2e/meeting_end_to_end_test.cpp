// Whole meetings end to end: the real jov-server and real jov-headless processes on loopback,
// with the demo accounts 张伟 (10001), 王芳 (10002), 李娜 (10003) and 刘洋 (10004). After every
// step each client's tables, role, host and media wiring equal the server's truth.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "client/headless/tests/e2e/meeting_world.h"

namespace jov::headless::testing {
namespace {

constexpr const char* kZhang = "10001";
constexpr const char* kWang = "10002";
constexpr const char* kLi = "10003";
constexpr const char* kLiu = "10004";

bool contains(const std::string& line, const std::string& part) {
    return line.find(part) != std::string::npos;
}

class MeetingEndToEnd : public ::testing::Test {
  protected:
    // `who` runs `command`, then prints a line starting with `expected`.
    void expect(const std::string& who, const std::string& command, const std::string& expected) {
        HeadlessProcess& client = world[who];
        const size_t from = client.mark();
        client.send(command);
        ASSERT_TRUE(client.waitForPrefix(expected, from))
            << "'" << command << "' did not bring '" << expected << "'\n"
            << client.transcript() << world.serverLog();
    }
    // `who` prints a line starting with `expected` at or after `from`.
    void sees(const std::string& who, const std::string& expected, size_t from) {
        ASSERT_TRUE(world[who].waitForPrefix(expected, from))
            << who << " never printed '" << expected << "'\n"
            << world[who].transcript() << world.serverLog();
    }
    void agree(const std::string& step) { ASSERT_TRUE(world.everyoneAgrees(step)); }

    void startAll(std::initializer_list<const char*> ids) {
        for (const char* id : ids) world.start(id);
    }
    void create(const std::string& host, const std::string& name) {
        expect(host, "create " + name + " " + name + "的议程", "role 2 host " + host);
        agree(host + " creates " + name);
    }
    // `who` applies to the room of `host`, who accepts.
    void joinByApplication(const std::string& who, const std::string& host) {
        const size_t hostFrom = world[host].mark();
        const size_t from = world[who].mark();
        world[who].send("apply " + host);
        sees(host, "application " + who, hostFrom);
        world[host].send("accept " + who);
        sees(who, "role 3 host " + host, from);
        agree(who + " joins " + host + " by application");
    }
    // `host` invites `who`, who accepts.
    void joinByInvitation(const std::string& who, const std::string& host) {
        const size_t from = world[who].mark();
        world[host].send("invite " + who);
        sees(who, "invitation " + host, from);
        world[who].send("accept " + host);
        sees(who, "role 3 host " + host, from);
        agree(who + " joins " + host + " by invitation");
    }

    MeetingWorld world;
};

TEST_F(MeetingEndToEnd, LoginRefusalsAskWhetherToRetryAndAWrongPasswordCanBeCorrected) {
    HeadlessProcess& zhang = world.start(kZhang, {"--password", "wrong", "--password", "demo"});
    EXPECT_TRUE(zhang.printed("prompt [JOV] 用户ID或密码有误，继续尝试吗? -> yes"));
    EXPECT_TRUE(zhang.printed("login 10001 张伟"));
    agree("a login corrected on the second try");

    // No retry: the login ends, and nothing of it remains on the server.
    HeadlessProcess& wang =
        world.start(kWang, {"--password", "wrong", "--answer", "继续尝试=no"}, false);
    EXPECT_TRUE(wang.waitForPrefix("prompt [JOV] 用户ID或密码有误，继续尝试吗? -> no"));
    EXPECT_EQ(wang.wait(), 3) << wang.transcript();
    world.forget(kWang);
    agree("a refused login given up");

    // The same ID a second time is refused as in use; the first stays logged in and unharmed.
    HeadlessProcess& twice =
        world.start(kZhang, {"--answer", "正在使用中=no"}, false, {}, "10001 again");
    EXPECT_TRUE(twice.waitForPrefix("prompt [JOV] 本ID号正在使用中，继续尝试吗? -> no"))
        << twice.transcript();
    EXPECT_EQ(twice.wait(), 3);
    world.forget("10001 again");
    agree("an ID in use refused");

    // No server there: the connection question, answered no.
    HeadlessProcess& nowhere = world.start(kLi, {"--port", "1", "--answer", "连接到服务器有误=no"},
                                           false, {}, "10003 nowhere");
    EXPECT_TRUE(nowhere.waitForPrefix(
        "prompt [JOV] 连接到服务器有误，请检查您的服务器地址，继续尝试吗? -> no"))
        << nowhere.transcript();
    EXPECT_EQ(nowhere.wait(), 3);
    world.forget("10003 nowhere");
}

TEST_F(MeetingEndToEnd, AnApplicationAcceptedMakesAMemberAndARefusedOneLeavesTheApplicantOut) {
    startAll({kZhang, kWang, kLi});
    create(kZhang, "周会");
    joinByApplication(kWang, kZhang);

    const size_t from = world[kLi].mark();
    const size_t hostFrom = world[kZhang].mark();
    world[kLi].send("apply 周会");  // by the room's name this time
    sees(kZhang, "application 10003 李娜: 请求加入会议", hostFrom);
    world[kZhang].send("refuse 10003");
    sees(kLi, "system 系统消息：现在无法加入所申请的会议", from);
    agree("李娜's application refused");
    EXPECT_FALSE(world[kLi].printed("role 3", from));
}

// Clients that share a machine each take a loopback address of their own; the server names
// each member by his, and the others send his media there.
TEST_F(MeetingEndToEnd, MembersOnOneMachineAreToldApartByTheirOwnAddresses) {
    world.start(kZhang, {"--address", "127.0.0.2"});
    world.start(kWang, {"--address", "127.0.0.3"});
    create(kZhang, "周会");
    joinByApplication(kWang, kZhang);
    sees(kZhang, "speech + 10002 127.0.0.3:", 0);
    sees(kWang, "speech + 10001 127.0.0.2:", 0);
}

TEST_F(MeetingEndToEnd, AnInvitationIsAcceptedFromNoMeeting) {
    startAll({kZhang, kWang, kLi});
    create(kZhang, "周会");
    joinByInvitation(kWang, kZhang);
    // A refusal reaches nobody's tables.
    const size_t from = world[kLi].mark();
    world[kZhang].send("invite 10003");
    sees(kLi, "invitation 10001 张伟 周会: 周会的议程", from);
    world[kLi].send("refuse 10001");
    agree("李娜 refuses the invitation");
}

TEST_F(MeetingEndToEnd, AMemberAcceptsAnInvitationToAnotherMeeting) {
    startAll({kZhang, kWang, kLiu});
    create(kZhang, "周会");
    joinByApplication(kWang, kZhang);
    create(kLiu, "评审会");
    const size_t from = world[kWang].mark();
    world[kLiu].send("invite 10002");
    sees(kWang, "invitation 10004", from);
    world[kWang].send("accept 10004");
    sees(kWang, "prompt [BRISEN] 您现在在会议中，确认要退出当前会议吗？ -> yes", from);
    sees(kWang, "role 3 host 10004", from);
    agree("王芳 leaves 周会 for 评审会 (61)");
}

TEST_F(MeetingEndToEnd, AHostAloneAcceptsAnInvitationAndHisRoomCloses) {
    startAll({kLi, kLiu, kZhang});
    create(kLi, "小组会");
    create(kLiu, "评审会");
    const size_t from = world[kLi].mark();
    world[kLiu].send("invite 10003");
    sees(kLi, "invitation 10004", from);
    world[kLi].send("accept");
    sees(kLi, "role 3 host 10004", from);
    agree("李娜 ends her own meeting and joins 评审会 (63)");
}

TEST_F(MeetingEndToEnd, AHostWithMembersHandsHisMeetingToTheCandidateToAcceptAnInvitation) {
    startAll({kZhang, kWang, kLi, kLiu});
    create(kZhang, "周会");
    joinByApplication(kWang, kZhang);
    joinByApplication(kLi, kZhang);
    world[kZhang].send("candidate 10003");
    create(kLiu, "评审会");
    const size_t from = world[kZhang].mark();
    const size_t liFrom = world[kLi].mark();
    world[kLiu].send("invite 10001");
    sees(kZhang, "invitation 10004", from);
    world[kZhang].send("accept 10004");
    sees(kZhang, "role 3 host 10004", from);
    sees(kLi, "role 2 host 10003", liFrom);
    agree("张伟 hands 周会 to 李娜 and joins 评审会 (62)");
}

TEST_F(MeetingEndToEnd, AHostSendsAMemberOut) {
    startAll({kZhang, kWang, kLi});
    create(kZhang, "周会");
    joinByApplication(kWang, kZhang);
    joinByApplication(kLi, kZhang);
    const size_t from = world[kWang].mark();
    world[kZhang].send("sendout 10002");
    sees(kWang, "system 系统消息：您已被主持人请出会议", from);
    sees(kWang, "role 4", from);
    agree("王芳 sent out");
}

TEST_F(MeetingEndToEnd, AHostLeavesHisMeetingToTheCandidate) {
    startAll({kZhang, kWang, kLi});
    create(kZhang, "周会");
    joinByApplication(kWang, kZhang);
    joinByApplication(kLi, kZhang);
    // Without a candidate he is asked to name one and stays.
    const size_t zhangFrom = world[kZhang].mark();
    world[kZhang].send("leave");
    sees(kZhang, "prompt [NOTICE] 现在在会议中还有其他成员，确定要退出吗? -> yes", zhangFrom);
    sees(kZhang, "prompt [NOTICE] 请先设定候选主持人", zhangFrom);
    agree("张伟 could not leave without a candidate");

    world[kZhang].send("candidate 10003");
    const size_t liFrom = world[kLi].mark();
    world[kZhang].send("leave");
    sees(kLi, "system 会议消息：你已成为会议主持人", liFrom);
    sees(kLi, "role 2 host 10003", liFrom);
    agree("张伟 left, 李娜 hosts");

    // The new host, alone after the last member leaves, leaves too: the room goes.
    world[kWang].send("leave");
    agree("王芳 left");
    world[kLi].send("leave");
    agree("李娜 left her empty meeting");
}

TEST_F(MeetingEndToEnd, AKilledMemberAndAKilledHostLeaveEveryonesTables) {
    startAll({kZhang, kWang, kLi, kLiu});
    create(kZhang, "周会");
    joinByApplication(kWang, kZhang);
    joinByApplication(kLi, kZhang);
    joinByApplication(kLiu, kZhang);

    world[kWang].kill();
    world[kWang].wait();
    world.forget(kWang);
    agree("王芳's process killed");

    // The host dies with members and no candidate: whatever the server decides, all agree.
    world[kZhang].kill();
    world[kZhang].wait();
    world.forget(kZhang);
    agree("张伟's process killed");
}

TEST_F(MeetingEndToEnd, ChatReachesTheWholeMeetingOrOnlyTheChosenMembers) {
    startAll({kZhang, kWang, kLi, kLiu});
    create(kZhang, "周会");
    joinByApplication(kWang, kZhang);
    joinByApplication(kLi, kZhang);
    const size_t wang = world[kWang].mark(), li = world[kLi].mark(), liu = world[kLiu].mark();
    world[kZhang].send("chat 大家好，开会了");
    const auto toWang = [&](const std::string& line) {
        return line.starts_with("chat ") && contains(line, "张伟") &&
               contains(line, "大家好，开会了");
    };
    ASSERT_TRUE(world[kWang].waitFor(toWang, wang)) << world[kWang].transcript();
    ASSERT_TRUE(world[kLi].waitFor(toWang, li)) << world[kLi].transcript();

    world[kZhang].send("chatto 10002 只告诉王芳");
    world[kZhang].send("chat 第二件事");  // everyone gets this after the private line
    ASSERT_TRUE(
        world[kWang].waitFor([](const std::string& l) { return contains(l, "只告诉王芳"); }, wang));
    ASSERT_TRUE(
        world[kLi].waitFor([](const std::string& l) { return contains(l, "第二件事"); }, li));
    EXPECT_FALSE(world[kLi].waitFor([](const std::string& l) { return contains(l, "只告诉王芳"); },
                                    li, 0ms));
    // Someone outside the meeting hears nothing of it.
    EXPECT_FALSE(
        world[kLiu].waitFor([](const std::string& l) { return l.starts_with("chat "); }, liu, 0ms));
    agree("chat");
}

TEST_F(MeetingEndToEnd, AMessageToAnOfflineUserIsDeliveredAtHisNextLogin) {
    startAll({kZhang, kWang});
    // Online: relayed at once (82).
    const size_t from = world[kWang].mark();
    world[kZhang].send("message 10002 下午三点开会");
    sees(kWang, "message from 10001 张伟", from);

    // 张伟 goes; 王芳's answer is stored for him.
    world[kZhang].send("quit");
    EXPECT_EQ(world[kZhang].wait(), 0) << world[kZhang].transcript();
    world.forget(kZhang);
    agree("张伟 quit");
    expect(kWang, "reply 10001 收到，准时参加", "reply to 10001");

    // At his next login the notice comes first, he reads the message, then the window opens.
    HeadlessProcess& zhang = world.start(kZhang);
    EXPECT_TRUE(zhang.printed("unread messages 1"));
    EXPECT_TRUE(zhang.printed("notice 10002 王芳"));
    EXPECT_TRUE(zhang.waitFor([](const std::string& l) {
        return l.starts_with("message from 10002 王芳") && contains(l, "收到，准时参加");
    })) << zhang.transcript();
    agree("张伟 back with his message read");

    // Read once, it is gone: the next login has nothing waiting.
    zhang.send("quit");
    EXPECT_EQ(zhang.wait(), 0);
    HeadlessProcess& later = world.start(kZhang);
    EXPECT_FALSE(later.printed("unread messages"));
}

TEST_F(MeetingEndToEnd, WithADataFolderTheMessagesAreArchivedAsTheWindowClientDoes) {
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    const auto bytesOf = [&](const std::string& who, const std::string& file) {
        std::ifstream in(root / who / "log" / file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (const char* id : {kZhang, kWang}) world.start(id, {"--data-dir", (root / id).string()});
    const size_t from = world[kWang].mark();
    world[kZhang].send("message 10002 hello");
    sees(kWang, "message from 10001", from);
    expect(kWang, "reply 10001 thanks", "reply to 10001");
    sees(kZhang, "message from 10002", 0);

    // 王芳 keeps the message as received and her reply; 张伟 what he sent and the answer.
    const std::string wang = bytesOf(kWang, "10001");
    ASSERT_EQ(wang.size(), 500u);
    EXPECT_EQ(wang.substr(11, 6), std::string("10001") + '\0');
    EXPECT_EQ(wang.substr(40, 6), std::string("hello") + '\0');
    EXPECT_EQ(wang.substr(250 + 11, 9), std::string("   10002") + '\0');
    EXPECT_EQ(wang.substr(250 + 40, 7), std::string("thanks") + '\0');
    const std::string zhang = bytesOf(kZhang, "10002");
    ASSERT_EQ(zhang.size(), 500u);
    EXPECT_EQ(zhang.substr(11, 9), std::string("   10001") + '\0');
    EXPECT_EQ(zhang.substr(250 + 40, 7), std::string("thanks") + '\0');
    EXPECT_EQ(bytesOf(kWang, "wordslist").size(), 16u);
    EXPECT_EQ(bytesOf(kZhang, "wordslist").size(), 16u);
}

}  // namespace
}  // namespace jov::headless::testing
