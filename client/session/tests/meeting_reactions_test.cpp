// The server's commands moving the meeting: the role and button table, and the reactions that
// change the tables, the title, the chat view and the requests sent back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "client/testing/recording_outside.h"

namespace jov::client {
namespace {

using namespace testing;

// The button set a case expects after its command. Unchanged is used where the outcome depends on
// a pending application, and it selects a partial check instead of comparing all five flags.
enum class Buttons { Idle, Member, Host, Unchanged };

// The flags of send chat, create, send out, apply and leave for each button set.
std::vector<bool> flagsOf(Buttons set) {
    // Idle enables only create and apply. Member adds send chat and leave. Host differs from
    // Member only in that send out is on. Unchanged gives an empty vector, which the loop never
    // compares because it branches off first.
    switch (set) {
        case Buttons::Idle:
            return {false, true, false, true, false};
        case Buttons::Member:
            return {true, false, false, true, true};
        case Buttons::Host:
            return {true, false, true, true, true};
        case Buttons::Unchanged:
            return {};
    }
    // Reached only for a value outside the enumerators; it keeps every path returning.
    return {};
}

// Reads the five buttons in the same order flagsOf lists them, so the two vectors compare element
// by element.
std::vector<bool> flags(const CoreFixture& f) {
    std::vector<bool> out;
    for (auto b : {SkinButton::SendChat, SkinButton::CreateMeeting, SkinButton::SendOut,
                   SkinButton::Apply, SkinButton::LeaveMeeting}) {
        out.push_back(f.enabled(b));
    }
    return out;
}

// Each case gets a fresh fixture with an open window. Its setup puts the user in a role, which is
// asserted before one server block is dispatched. Then the role and the enabled buttons after that
// block are checked.
TEST(MeetingReactions, RoleAndButtonsFollowTheServer) {
    using Setup = std::function<void(CoreFixture&)>;
    const Setup idle = [](CoreFixture&) {};
    // Selecting the first room row and pressing Apply leaves an application pending for the room
    // of 10011. That is why the same member list block moves this case into the meeting but leaves
    // the idle case outside it.
    const Setup applying = [](CoreFixture& f) {
        f.view.roomSelection = 0;  // the room of 10011
        f.core.pressButton(SkinButton::Apply);
    };
    const Setup member = [](CoreFixture& f) { f.becomeMember({{"10007", "李四"}}); };
    const Setup host = [](CoreFixture& f) { f.becomeHost({{"10007", "李四"}}); };
    struct Case {
        const char* what;
        Setup setup;
        std::string block;
        Role before, after;
        Buttons buttons;
    };
    // The same block can end differently by the starting role. For example, "24 1/…" gives Member
    // after applying but None when idle, and "31" gives Member from both None and Host.
    const Case cases[] = {
        {"meeting created", idle, "150", Role::None, Role::Host, Buttons::Host},
        {"creation refused", idle, "151", Role::None, Role::None, Buttons::Idle},
        {"application accepted", idle, "31/        /          ", Role::None, Role::Member,
         Buttons::Member},
        {"application accepted while hosting", host, "31/   10007/      李四", Role::Host,
         Role::Member, Buttons::Member},
        {"application refused while a member", member, "32", Role::Member, Role::Member,
         Buttons::Member},
        {"member list while applying from no meeting", applying, "24 1/   10003/    王小明",
         Role::None, Role::Member, Buttons::Unchanged},
        {"member list of no meeting the user is joining", idle, "24 1/   10003/    王小明",
         Role::None, Role::None, Buttons::Idle},
        {"joined by invitation after leaving his room", host, "46", Role::Host, Role::Member,
         Buttons::Member},
        {"joined by invitation", idle, "47", Role::None, Role::Member, Buttons::Member},
        {"the host left, the user is the new host", member, "275/   10011", Role::Member,
         Role::Host, Buttons::Host},
        {"the host went offline, the user is the new host", member, "277/   10011", Role::Member,
         Role::Host, Buttons::Host},
        {"sent out", member, "51", Role::Member, Role::None, Buttons::Idle},
        {"meeting ended by the server (16)", host, "16", Role::Host, Role::None, Buttons::Idle},
        {"meeting ended by the server (17)", member, "17", Role::Member, Role::None, Buttons::Idle},
    };
    for (const auto& c : cases) {
        CoreFixture f;
        f.openWindow();
        c.setup(f);
        // ASSERT stops the test at the first setup that fails to reach its starting role, since
        // the later checks would then test the wrong path.
        ASSERT_EQ(f.role(), c.before) << c.what;
        const auto flagsBefore = flags(f);
        f.dispatch(c.block);
        EXPECT_EQ(f.role(), c.after) << c.what;
        // In the applying case only leave being enabled and create being disabled are checked.
        if (c.buttons == Buttons::Unchanged) {
            EXPECT_TRUE(f.enabled(SkinButton::LeaveMeeting)) << c.what;
            EXPECT_FALSE(f.enabled(SkinButton::CreateMeeting)) << c.what;
        } else {
            EXPECT_EQ(flags(f), flagsOf(c.buttons)) << c.what;
        }
    }
}

TEST(MeetingReactions, AMeetingEndedByTheServerIsClearedSoTheNextOneGetsItsMedia) {
    // The same path runs for both end commands, 17 and 16, each on a fresh fixture.
    for (const char* ended : {"17", "16"}) {
        CoreFixture f;
        f.openWindow();
        f.becomeMember({{"10007", "李四"}});
        // The 87 block carries the endpoints of member 10007 and wires him into the engines.
        // take() then empties the recorded engine calls, so the next take holds only what the end
        // command caused.
        f.dispatch("87 1/   10007/    192.168.1.7/    6101/ 1/    6109/    7100/    7200");
        f.engines.take();
        f.dispatch(ended);
        EXPECT_TRUE(f.core.tables().members.empty()) << ended;
        // mediaRequested must be false again, or the next meeting would not get its media wired;
        // the second half of the loop checks that.
        EXPECT_FALSE(f.core.session().mediaRequested) << ended;
        const auto released = f.engines.take();
        EXPECT_NE(std::find(released.begin(), released.end(), "videoReleaseEndpoint 10007"),
                  released.end())
            << ended;
        EXPECT_EQ(f.view.title, G("未在会议中")) << ended;

        // Joined again: the member list asks for the endpoints, which wire the member anew.
        f.takeSent();
        f.becomeMember({{"10007", "李四"}});
        f.dispatch("87 1/   10007/    192.168.1.7/    6101/ 1/    6109/    7100/    7200");
        // The check passes only if the second 87 adds 10007's video endpoint again rather than
        // treating him as still wired.
        const auto wired = f.engines.take();
        EXPECT_NE(std::find_if(wired.begin(), wired.end(),
                               [](const std::string& call) {
                                   return call.starts_with("videoAddEndpoint 10007");
                               }),
                  wired.end())
            << ended;
    }
}

// The member list arrives after the user pressed Leave. It must not bring him back: the role stays
// None, the table stays empty, no endpoints are requested and leave stays disabled.
TEST(MeetingReactions, AMemberListThatCrossesTheUsersLeavingIsDropped) {
    CoreFixture f;
    f.openWindow();
    f.becomeMember({{"10007", "李四"}});
    f.core.pressButton(SkinButton::LeaveMeeting);
    // Clears the leave request so the later empty check sees only what the member list caused.
    f.takeSent();
    f.dispatch("24 2/   10003/    王小明/   10007/      李四");
    EXPECT_EQ(f.role(), Role::None);
    EXPECT_TRUE(f.core.tables().members.empty());
    EXPECT_TRUE(f.takeSent().empty());  // no endpoints asked for
    EXPECT_FALSE(f.enabled(SkinButton::LeaveMeeting));
}

TEST(MeetingReactions, MeetingCreatedMakesTheUserHostOfHisRoom) {
    CoreFixture f;
    f.openWindow();
    // The create dialog answers with a name and a description. Pressing Create then sends one 15
    // request built from the user's padded name, a blank 26-character field and those two texts.
    f.dialogs.createAnswer = CreateMeetingInput{G("周会"), G("本周计划")};
    f.core.pressButton(SkinButton::CreateMeeting);
    EXPECT_EQ(f.takeSent(), (std::vector<std::string>{"15/1" + G("    王小明/") +
                                                      std::string(26, ' ') + G("周会/本周计划")}));
    // 150 confirms the creation. The user's own room is appended to the room view with him as
    // host, he becomes the only member row, and the create wait timer stops.
    f.dispatch("150");
    EXPECT_EQ(f.view.title, G("周会"));
    EXPECT_EQ(f.core.meetingState().hostId(), "   10003");
    EXPECT_EQ(f.view.rooms.back(), (RoomRow{G("周会"), "   10003", G("王小明")}));
    EXPECT_EQ(f.view.members, (std::vector<MemberRow>{{"   10003", G("王小明"), G("主持人"), 0}}));
    EXPECT_FALSE(f.timers.isRunning(TimerId::CreateWait));

    // A separate fixture checks 151: exactly one chat entry is added, a red system notice.
    CoreFixture refused;
    refused.openWindow();
    refused.dispatch("151");
    ASSERT_EQ(refused.view.chat.size(), 1u);
    EXPECT_EQ(refused.view.chat[0],
              (RecordingView::ChatEntry{G("系统消息：不能创建该会议（有同名会议存在）\r\n"), kRed,
                                        true}));
}

TEST(MeetingReactions, ApplicationAcceptedMovesTheUserIntoTheNewMeeting) {
    CoreFixture f;
    f.openWindow();
    // The user hosts with 10007 as a member and receives a 33 application from 10021, so an
    // applications dialog exists when his own application is accepted.
    f.becomeHost({{"10007", "李四"}});
    f.dispatch("33/   10021/      Zhou/2024-05-01/  12:30:05/  4/join");
    ASSERT_TRUE(f.core.applications().dialogExists());
    f.view.roomSelection = 0;  // the room of 10011
    f.core.pressButton(SkinButton::Apply);
    EXPECT_EQ(f.takeSent(),
              (std::vector<std::string>{withZeros(
                  "31/   10011/   10003/    " + G("王小明") + "/" + G("请求加入会议"), 2)}));
    // The applied-for room is held as pending until the answer comes.
    EXPECT_EQ(f.core.meetingState().pendingRoom().hostId, "   10011");

    // The acceptance names 10007, who takes over the user's old room. The user's host id switches
    // to the pending room, the applications dialog is hidden, and the startup lock timer is not
    // running.
    f.dispatch("31/   10007/      李四");
    // His old room goes to the successor; he is a member of the pending room.
    EXPECT_EQ(f.view.rooms.back(), (RoomRow{G("周会"), "   10007", G("      李四")}));
    EXPECT_EQ(f.core.meetingState().hostId(), "   10011");
    EXPECT_EQ(f.view.title, G("设计评审"));
    EXPECT_FALSE(f.dialogs.applications.visible);
    EXPECT_FALSE(f.timers.isRunning(TimerId::StartupLock));
    // One 24 request for the room of 10011 is sent, and the member table stays empty until that
    // list arrives.
    EXPECT_EQ(f.takeSent(), (std::vector<std::string>{withZeros("24/1/   10011", 2)}));
    EXPECT_TRUE(f.core.tables().members.empty());
}

TEST(MeetingReactions, RefusalOutsideAMeetingForgetsTheRoomAndAsksForRooms) {
    CoreFixture f;
    f.openWindow();
    f.view.roomSelection = 0;
    f.core.pressButton(SkinButton::Apply);
    EXPECT_EQ(f.core.meetingState().hostId(), "   10011");
    f.takeSent();
    f.dispatch("32");
    // Refusal while outside a meeting clears the pending host id to empty, shows the
    // not-in-meeting title and a notice, and sends a 22 request.
    EXPECT_EQ(f.core.meetingState().hostId(), "");
    EXPECT_EQ(f.view.title, G("未在会议中"));
    EXPECT_EQ(f.view.chat.back().text, G("系统消息：现在无法加入所申请的会议\r\n"));
    EXPECT_EQ(f.takeSent(), (std::vector<std::string>{withZeros("22/ 1", 2)}));
}

TEST(MeetingReactions, MemberListShowsTheHostFirstAndAsksForEndpointsOnce) {
    CoreFixture f;
    f.openWindow();
    f.becomeMember({{"10007", "李四"}});
    // The host's row comes first with a 0 in the last column, and the members follow with 1.
    EXPECT_EQ(f.view.members,
              (std::vector<MemberRow>{{"   10011", G("      赵六"), G("主持人"), 0},
                                      {"   10003", G("    王小明"), G("成员"), 1},
                                      {"   10007", G("      李四"), G("成员"), 1}}));
    // A second member list sends nothing, because the endpoints were requested by the first one.
    f.dispatch("24 1/   10003/    王小明");
    EXPECT_TRUE(f.takeSent().empty());  // 87 was asked for once, by becomeMember's list

    // A host is told when no candidate is set, or when his candidate left.
    CoreFixture h;
    h.openWindow();
    h.becomeHost({{"10007", "李四"}, {"10009", "张三"}});
    // A host who has not chosen a candidate gets a notice with each member list.
    h.dispatch("24 2/   10007/      李四/   10009/      张三");
    EXPECT_EQ(h.view.chat.back().text, G("系统消息：尚未选定会议候选主持人\r\n"));
    // Row 2 is 10009, after the host's row and 10007's. Pressing CandidateHost sends the 71
    // request checked below.
    h.view.memberSelection = 2;  // 10009
    h.core.pressButton(SkinButton::CandidateHost);
    // A list without 10009 means the chosen candidate left, which gives the second notice.
    h.dispatch("24 1/   10007/      李四");
    EXPECT_EQ(
        h.view.chat.back().text,
        G("系统消息：您先前选定的会议主持候选人已经离开会议\r\n请再次选定会议主持候选人\r\n"));
    // Only the 71 was sent: a host never asks for 87.
    EXPECT_EQ(h.takeSent(),
              (std::vector<std::string>{withZeros("71/   10009/      " + G("张三"), 2)}));
}

TEST(MeetingReactions, ChangesInTheOwnMeeting) {
    CoreFixture f;
    f.openWindow();
    f.becomeMember({{"10007", "李四"}, {"10009", "张三"}});

    // 271 removes 10009 from the directory, and the four member rows become three.
    f.dispatch("271/   10009");
    EXPECT_EQ(f.core.directory().findMember("10009"), nullptr);
    EXPECT_EQ(f.view.members.size(), 3u);

    // The host left and 10007 took over; he went offline in the 274 form.
    f.dispatch("274/   10007/      李四/   10011");
    EXPECT_EQ(f.core.meetingState().hostId(), "   10007");
    EXPECT_EQ(f.view.members[0], (MemberRow{"   10007", G("      李四"), G("主持人"), 0}));
    EXPECT_EQ(f.view.rooms[0].hostId, "   10007");
    EXPECT_EQ(f.core.tables().onlineUsers.size(), 3u);  // 10011 was not online in this test

    // Then the user becomes host.
    f.dispatch("275/   10007");
    EXPECT_EQ(f.role(), Role::Host);
    EXPECT_EQ(f.core.meetingState().hostId(), "   10003");
    EXPECT_EQ(f.view.chat.back(),
              (RecordingView::ChatEntry{G("会议消息：你已成为会议主持人\r\n"), kRed, true}));
    EXPECT_EQ(f.view.rooms[0].hostId, "   10003");
    EXPECT_EQ(f.view.members, (std::vector<MemberRow>{{"   10003", G("王小明"), G("主持人"), 0}}));

    // Sent out.
    CoreFixture s;
    s.openWindow();
    s.becomeMember({{"10007", "李四"}});
    // 51 empties the member table and view, restores the not-in-meeting title, shows a notice and
    // sends a 22 request.
    s.dispatch("51");
    EXPECT_TRUE(s.core.tables().members.empty());
    EXPECT_TRUE(s.view.members.empty());
    EXPECT_EQ(s.view.title, G("未在会议中"));
    EXPECT_EQ(s.view.chat.back().text, G("系统消息：您已被主持人请出会议\r\n"));
    EXPECT_EQ(s.takeSent(), (std::vector<std::string>{withZeros("22/ 1", 2)}));
}

TEST(MeetingReactions, RoomChanges) {
    struct Case {
        const char* what;
        std::string block;
        std::vector<RoomRow> rooms;
        std::vector<std::string> memberIds;  // of the host's meeting after the command
    };
    const RoomRow own{G("周会"), "   10003", G("王小明")};
    const RoomRow other{G("设计评审"), "   10011", G("      赵六")};
    // Each case starts as host of his own room beside 10011's. For example, 281 removes 10011's
    // room, and 284 removes it while adding 10011 to the user's meeting.
    const Case cases[] = {
        {"276 room opened",
         "276/   10021/      Zhou/  3/abc",
         {other, own, {"abc", "   10021", "      Zhou"}},
         {"   10003"}},
        {"281 room closed", "281/   10011", {own}, {"   10003"}},
        {"282 host renamed",
         "282/   10011/   10011/      Zhao",
         {{other.name, other.hostId, "      Zhao"}, own},
         {"   10003"}},
        {"283 a user joined the own meeting",
         "283/   10007/      李四",
         {other, own},
         {"   10003", "   10007"}},
        {"284 the host of a room joined",
         "284/   10011/      赵六",
         {own},
         {"   10003", "   10011"}},
        {"285 the host of a room joined, it has a new host",
         "285/   10021/      Zhou/   10011/      赵六",
         {{other.name, "   10021", "      Zhou"}, own},
         {"   10003", "   10011"}},
    };
    // A fresh hosting fixture is made for each case, so no case sees another's changes.
    for (const auto& c : cases) {
        CoreFixture f;
        f.openWindow();
        f.becomeHost();
        f.dispatch(c.block);
        EXPECT_EQ(f.view.rooms, c.rooms) << c.what;
        std::vector<std::string> ids;
        for (const auto& m : f.core.tables().members) ids.push_back(m.id);
        EXPECT_EQ(ids, c.memberIds) << c.what;
    }
}

TEST(MeetingReactions, ChatLinesAndSystemNotices) {
    CoreFixture f;
    f.openWindow();
    // One 69 block carries two lines. The expected result shows the first as a plain chat entry
    // and the second as a prefixed system notice, both red.
    f.dispatch("69  9李四:你好AA  8加入会议");
    EXPECT_EQ(f.view.chat,
              (std::vector<RecordingView::ChatEntry>{{G("李四:你好\r\n"), kRed, false},
                                                     {G("系统消息：加入会议\r\n"), kRed, true}}));
}

TEST(MeetingReactions, RoomListEmptyAsksForTheMemberListTheFirstTime) {
    CoreFixture f;
    f.openWindow();
    f.becomeMember();
    // Clearing the flag makes the first empty room list send one 24 request. Since the flag is set
    // again, the second list sends nothing.
    f.core.session().memberListRequested = false;
    f.dispatch("22 0");
    EXPECT_TRUE(f.view.rooms.empty());
    EXPECT_EQ(f.takeSent(), (std::vector<std::string>{withZeros("24/1/   10011", 2)}));
    f.dispatch("22 0");
    EXPECT_TRUE(f.takeSent().empty());
}

TEST(MeetingReactions, UserOfflineLeavesTheMeetingAndTheOnlineList) {
    CoreFixture f;
    f.openWindow();
    f.becomeHost();
    // Checks the online row at index 1 (10007) and invites him. When 98 reports him offline, his
    // invitation ends and the online list shrinks to two.
    f.view.onlineUserChecks = {1};  // 10007
    f.core.pressButton(SkinButton::Invite);
    f.dispatch("98/   10007");
    EXPECT_EQ(f.core.sentInvitations().entries()[0].state, InvitationState::Ended);
    EXPECT_EQ(f.view.onlineUsers.size(), 2u);
}

}  // namespace
}  // namespace jov::client
