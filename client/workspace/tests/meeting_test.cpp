// The meeting buttons: their checks, messages, commands and the waits of timers 1, 2 and 11.
#include <gtest/gtest.h>

#include <functional>

#include "client/testing/recording_outside.h"

namespace jov::client {
namespace {

using namespace testing;

// Pressing CreateMeeting while the fixture's dialog has no answer sends nothing and leaves both
// CreateMeeting and Apply enabled. Once an answer is set, the request goes out and the buttons
// come back only at CreateWait's eleventh tick. No reply is dispatched, so the role is still None
// at the end.
TEST(Meeting, CreateCancelledOrUnansweredGivesTheButtonsBack) {
    CoreFixture f;
    f.openWindow();
    // The fixture's dialogs have no create answer yet, so this press is a cancelled dialog:
    // nothing is sent and neither button is disabled.
    f.core.pressButton(SkinButton::CreateMeeting);  // cancelled
    EXPECT_TRUE(f.enabled(SkinButton::CreateMeeting));
    EXPECT_TRUE(f.enabled(SkinButton::Apply));
    EXPECT_TRUE(f.takeSent().empty());

    f.dialogs.createAnswer = CreateMeetingInput{"Weekly", "plans"};
    f.core.pressButton(SkinButton::CreateMeeting);
    // The expected line is compared exactly, including the user's name and the 24 spaces before
    // the meeting name and introduction, so any change to padding or separators fails here.
    EXPECT_EQ(f.takeSent(), (std::vector<std::string>{"15/1    " + G("王小明") + "/" +
                                                      std::string(24, ' ') + "Weekly/plans"}));
    // CreateWait runs at 1000 ms per tick, so these ten ticks are ten seconds, which is still not
    // enough: the create button stays disabled while no answer has come.
    for (int tick = 1; tick <= 10; ++tick) f.core.onTimer(TimerId::CreateWait);
    EXPECT_FALSE(f.enabled(SkinButton::CreateMeeting));
    // Only this tick re-enables the buttons; because no reply was dispatched, the user is left in
    // no meeting.
    f.core.onTimer(TimerId::CreateWait);  // the 11th second
    EXPECT_TRUE(f.enabled(SkinButton::CreateMeeting));
    EXPECT_TRUE(f.enabled(SkinButton::Apply));
    EXPECT_EQ(f.role(), Role::None);
}

// With no room selected, Apply shows the kChooseRoom prompt and both buttons stay usable. A member
// who selects his own meeting's room gets kAlreadyInMeeting and nothing is sent. Apply stays
// enabled, while CreateMeeting stays disabled because he is a member.
TEST(Meeting, ApplyChecksTheChosenRoom) {
    CoreFixture f;
    f.openWindow();
    // Resetting the optional selection is how the test models "no row chosen" in the room list.
    f.view.roomSelection.reset();
    f.core.pressButton(SkinButton::Apply);
    EXPECT_EQ(f.promptTexts(), (std::vector<std::string>{G("请选择你要加入的会议室")}));
    EXPECT_TRUE(f.enabled(SkinButton::Apply));
    EXPECT_TRUE(f.enabled(SkinButton::CreateMeeting));

    f.becomeMember();
    f.view.roomSelection = 0;  // the room of his own meeting
    f.core.pressButton(SkinButton::Apply);
    EXPECT_EQ(f.promptTexts().back(), G("您已在本会议中"));
    EXPECT_TRUE(f.takeSent().empty());
    EXPECT_TRUE(f.enabled(SkinButton::Apply));
    EXPECT_FALSE(f.enabled(SkinButton::CreateMeeting));
}

// Applying to another room records that room as pending and disables Apply. A single StartupLock
// tick enables it again, while CreateMeeting remains off for a member.
TEST(Meeting, ApplyWhileTheStartUpLockHasPassedIsGivenBackAtTheNextTick) {
    CoreFixture f;
    f.openWindow();
    f.becomeMember();
    // The dispatched line adds a room hosted by 10021 as row 1, beside the member's own meeting at
    // row 0.
    f.dispatch("276/   10021/      Zhou/  3/abc");
    f.view.roomSelection = 1;
    f.core.pressButton(SkinButton::Apply);
    // The pending room keeps the host ID exactly as it came on the wire, leading spaces included.
    EXPECT_EQ(f.core.meetingState().pendingRoom().hostId, "   10021");
    EXPECT_FALSE(f.enabled(SkinButton::Apply));
    f.core.onTimer(TimerId::StartupLock);
    EXPECT_TRUE(f.enabled(SkinButton::Apply));
    EXPECT_FALSE(f.enabled(SkinButton::CreateMeeting));  // a member cannot create
}

// Invite prompts when no one is checked and leaves self and existing members out of the request.
// It refuses users still inside the countdown of a sent invitation, refuses when the host has no
// place left, and does nothing at all for a member.
TEST(Meeting, InviteChecksPlacesChoicesAndPendingInvitations) {
    CoreFixture f;
    f.openWindow();
    // The dispatched list adds 10021 and 10022 to the online users, so the checks below can mix
    // new users with self and a member.
    f.dispatch("99/   10021/      Zhou99/   10022/       Sun");
    f.becomeHost({{"10007", "李四"}});

    f.core.pressButton(SkinButton::Invite);  // nothing checked
    EXPECT_EQ(f.promptTexts().back(), G("请先选择被邀请人！"));

    // Of the four checked rows only 10021 and 10022 go into the request, so the count at its end
    // is 2, not 4.
    f.view.onlineUserChecks = {0, 1, 3, 4};  // self, a member, 10021, 10022
    f.core.pressButton(SkinButton::Invite);
    EXPECT_EQ(f.takeSent(), (std::vector<std::string>{withZeros("41/   10021/   10022/ 2", 2)}));
    // Every invitation sent is also recorded in the sent-invitation table, stamped with the
    // fixture's date.
    EXPECT_EQ(f.core.sentInvitations().entries()[0].date, "2024-05-01");

    // Within 50 seconds the same users cannot be invited again.
    f.view.onlineUserChecks = {3};
    // This runs kCountdown minus one ticks; at 2000 ms a tick that is 48 seconds, so 10021's entry
    // is still pending and the next press is refused.
    for (int tick = 1; tick < SentInvitationTable::kCountdown; ++tick) {
        f.core.onTimer(TimerId::InvitationCountdown);
    }
    f.core.pressButton(SkinButton::Invite);
    EXPECT_EQ(f.promptTexts().back(), G("被邀人已在您的邀请名单中或已在会议中！"));
    EXPECT_TRUE(f.takeSent().empty());
    // After this tick the entry has expired, so 10021 can be invited again, alone, with a count of
    // 1.
    f.core.onTimer(TimerId::InvitationCountdown);  // the 25th tick: 50 seconds
    f.core.pressButton(SkinButton::Invite);
    EXPECT_EQ(f.takeSent(), (std::vector<std::string>{withZeros("41/   10021/ 1", 2)}));

    // A host with seven members has no place left.
    CoreFixture full;
    full.openWindow();
    full.becomeHost({{"20001", "a"},
                     {"20002", "b"},
                     {"20003", "c"},
                     {"20004", "d"},
                     {"20005", "e"},
                     {"20006", "f"},
                     {"20007", "g"}});
    // With seven members already in, this single check is enough to hit the kTooManyInvitees
    // prompt before anything is sent.
    full.view.onlineUserChecks = {2};
    full.core.pressButton(SkinButton::Invite);
    EXPECT_EQ(full.promptTexts().back(), G("邀请人数超过限制人！"));
    EXPECT_TRUE(full.takeSent().empty());

    // Only a host invites.
    CoreFixture member;
    member.openWindow();
    member.becomeMember();
    member.view.onlineUserChecks = {2};
    member.core.pressButton(SkinButton::Invite);
    EXPECT_TRUE(member.takeSent().empty());
    EXPECT_TRUE(member.prompts.shown.empty());
}

// Each case selects a member row or none and presses SendOut or CandidateHost as the host, then
// checks the exact lines sent and prompts shown. Afterwards a member pressing both buttons must
// send nothing.
TEST(Meeting, SendOutAndCandidateHostTakeTheSelectedMemberRow) {
    struct Case {
        const char* what;
        SkinButton button;
        std::optional<size_t> row;
        std::vector<std::string> sent;
        std::vector<std::string> prompts;
    };
    const std::string li = G("      李四");
    // Row 0 is the host himself and row 1 is member 10007. For CandidateHost, choosing the host
    // gives the same kChooseCandidate prompt as choosing nothing, while SendOut has its own
    // kCannotSendOutSelf prompt.
    const Case cases[] = {
        {"send out without a row",
         SkinButton::SendOut,
         std::nullopt,
         {},
         {G("请选择您要请出的人")}},
        {"send out the host himself", SkinButton::SendOut, 0, {}, {G("不能请出自己")}},
        {"send out a member", SkinButton::SendOut, 1, {withZeros("51/   10007", 2)}, {}},
        {"candidate without a row",
         SkinButton::CandidateHost,
         std::nullopt,
         {},
         {G("请选择你要设定的后选主持人")}},
        {"candidate the host himself",
         SkinButton::CandidateHost,
         0,
         {},
         {G("请选择你要设定的后选主持人")}},
        {"candidate a member",
         SkinButton::CandidateHost,
         1,
         {withZeros("71/   10007/" + li, 2)},
         {}},
    };
    // A fresh fixture per case keeps one case's sent lines and prompts out of the next case's
    // checks.
    for (const auto& c : cases) {
        CoreFixture f;
        f.openWindow();
        f.becomeHost({{"10007", "李四"}});
        f.view.memberSelection = c.row;
        f.core.pressButton(c.button);
        EXPECT_EQ(f.takeSent(), c.sent) << c.what;
        EXPECT_EQ(f.promptTexts(), c.prompts) << c.what;
        // The pressed button stays enabled in every case, whether a request went out or a prompt
        // stopped it.
        EXPECT_TRUE(f.enabled(c.button)) << c.what;
    }
    CoreFixture member;
    member.openWindow();
    member.becomeMember({{"10007", "李四"}});
    member.view.memberSelection = 2;
    member.core.pressButton(SkinButton::CandidateHost);
    member.core.pressButton(SkinButton::SendOut);
    EXPECT_TRUE(member.takeSent().empty());
}

// A host with members is asked to confirm. Answering Yes without a candidate stops at
// kNameCandidateFirst, and answering No stops at once. Once a candidate is named, the leave line
// hands over and the host's state is reset.
TEST(Meeting, LeavingAsHostNeedsACandidateWhileOthersAreIn) {
    CoreFixture f;
    f.openWindow();
    f.becomeHost({{"10007", "李四"}});
    // The confirmation is the kLeaveWithMembers text with caption NOTICE and Yes/No buttons. The
    // fixture answers Yes, yet the missing candidate stops the leave, so the role stays Host.
    f.core.pressButton(SkinButton::LeaveMeeting);  // Yes, but no candidate
    ASSERT_EQ(f.prompts.shown.size(), 2u);
    EXPECT_EQ(f.prompts.shown[0].text, G("现在在会议中还有其他成员，确定要退出吗?"));
    EXPECT_EQ(f.prompts.shown[0].caption, "NOTICE");
    EXPECT_EQ(f.prompts.shown[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(f.prompts.shown[1].text, G("请先设定候选主持人"));
    EXPECT_EQ(f.role(), Role::Host);
    EXPECT_TRUE(f.enabled(SkinButton::LeaveMeeting));

    // With No as the answer nothing is sent and the role is unchanged.
    f.prompts.answers = {PromptAnswer::No};
    f.core.pressButton(SkinButton::LeaveMeeting);
    EXPECT_EQ(f.role(), Role::Host);
    EXPECT_TRUE(f.takeSent().empty());

    f.view.memberSelection = 1;
    f.core.pressButton(SkinButton::CandidateHost);
    // The candidate request is drained here so the next check sees only the leave line.
    f.takeSent();
    f.core.pressButton(SkinButton::LeaveMeeting);
    // The leave line carries the host's own ID 10003 and the candidate's padded ID and name.
    // Afterwards the title, sent invitations, host ID and LeaveMeeting button all show that the
    // user is in no meeting.
    EXPECT_EQ(f.takeSent(), (std::vector<std::string>{"19/   10003/   10007/" + G("      李四")}));
    EXPECT_EQ(f.role(), Role::None);
    EXPECT_EQ(f.view.title, G("未在会议中"));
    EXPECT_TRUE(f.core.sentInvitations().entries().empty());
    EXPECT_EQ(f.core.meetingState().hostId(), "");
    EXPECT_FALSE(f.enabled(SkinButton::LeaveMeeting));
}

// A host alone leaves without a confirmation and his room drops from the room list. A member's
// leave line carries his own ID and the host's, and afterwards his member list is empty and
// CreateMeeting is usable again.
TEST(Meeting, LeavingAloneOrAsMember) {
    CoreFixture host;
    host.openWindow();
    host.becomeHost();
    host.core.pressButton(SkinButton::LeaveMeeting);
    EXPECT_EQ(host.takeSent(), (std::vector<std::string>{"16/   10003"}));
    EXPECT_TRUE(host.prompts.shown.empty());
    EXPECT_EQ(host.view.rooms.size(), 1u);  // his room is gone
    EXPECT_EQ(host.role(), Role::None);

    CoreFixture member;
    member.openWindow();
    member.becomeMember({{"10007", "李四"}});
    member.core.pressButton(SkinButton::LeaveMeeting);
    // 10003 is the leaving user and 10011 the host of the meeting he joined.
    EXPECT_EQ(member.takeSent(), (std::vector<std::string>{"17/   10003/   10011"}));
    EXPECT_EQ(member.role(), Role::None);
    EXPECT_TRUE(member.view.members.empty());
    EXPECT_TRUE(member.enabled(SkinButton::CreateMeeting));
}

// From the same starting state, each way out must clear the candidate, the sent invitations, the
// applications dialog and the member table. The ways are the leave button with a candidate, an
// accepted application to another room, and an accepted invitation.
TEST(Meeting, EveryWayOutOfAHostedMeetingEndsItOnTheUsersSide) {
    // A host with a member, a candidate, an application waiting and an invitation out.
    struct Way {
        const char* what;
        std::function<void(CoreFixture&)> leave;
        Role roleAfter;
    };
    // The role expected afterwards is Member only where the test dispatches the answer to an
    // application. Accepting an invitation is checked right after the accept call, with no further
    // line dispatched, so it expects None.
    const Way ways[] = {
        {"the leave button, handing over to the candidate",
         [](CoreFixture& f) { f.core.pressButton(SkinButton::LeaveMeeting); }, Role::None},
        {"an application to another room accepted",
         [](CoreFixture& f) {
             f.view.roomSelection = 0;  // the room of 10011
             f.core.pressButton(SkinButton::Apply);
             f.dispatch("31/   10007/      李四");
         },
         Role::Member},
        {"an invitation accepted",
         [](CoreFixture& f) {
             f.dispatch(
                 "43/   10021/      Zhou/2024-05-01/  12:30:05/"
                 "                        Review/  5/intro");
             // Row 0 of the invitation dialog is the invitation dispatched just above.
             f.dialogs.invitations.selection = 0;
             f.core.invitations().accept();
         },
         Role::None},
    };
    for (const auto& way : ways) {
        CoreFixture f;
        f.openWindow();
        f.becomeHost({{"10007", "李四"}});
        f.view.memberSelection = 1;
        f.core.pressButton(SkinButton::CandidateHost);
        f.view.onlineUserChecks = {2};
        f.core.pressButton(SkinButton::Invite);
        // An application arriving from 10022 opens the applications dialog; the ASSERT makes sure
        // that state exists before each way is tried.
        f.dispatch("33/   10022/       Sun/2024-05-01/  12:30:05/  4/join");
        ASSERT_TRUE(f.dialogs.applications.visible) << way.what;
        way.leave(f);
        EXPECT_EQ(f.role(), way.roleAfter) << way.what;
        EXPECT_FALSE(f.core.meetingState().candidate().set) << way.what;
        EXPECT_TRUE(f.core.sentInvitations().entries().empty()) << way.what;
        EXPECT_FALSE(f.dialogs.applications.visible) << way.what;
        EXPECT_TRUE(f.core.tables().members.empty()) << way.what;
    }
}

// Leaving a message needs the online-users tab and a selected row that is not the user himself.
// Each failure shows its own prompt, and only a valid row opens the send-message dialog.
TEST(Meeting, LeaveAMessageForTheSelectedOnlineUser) {
    struct Case {
        ListTab tab;
        std::optional<size_t> row;
        std::vector<std::string> prompts;
        bool opened;
    };
    const Case cases[] = {
        {ListTab::Rooms, 1, {G("请先选择您要留言的对象")}, false},
        {ListTab::OnlineUsers, std::nullopt, {G("请选择您要留言的对象")}, false},
        {ListTab::OnlineUsers, 0, {G("不能给自己留言")}, false},
        {ListTab::OnlineUsers, 1, {}, true},
    };
    for (const auto& c : cases) {
        CoreFixture f;
        f.openWindow();
        f.view.tab = c.tab;
        f.view.onlineUserSelection = c.row;
        f.core.pressButton(SkinButton::LeaveMessage);
        EXPECT_EQ(f.promptTexts(), c.prompts);
        if (c.opened) {
            // The dialog receives the ID and name in their padded wire form, not trimmed.
            EXPECT_EQ(
                f.dialogs.sendMessageRuns,
                (std::vector<std::pair<std::string, std::string>>{{"   10007", G("      李四")}}));
        } else {
            EXPECT_TRUE(f.dialogs.sendMessageRuns.empty());
        }
    }
}

}  // namespace
}  // namespace jov::client
