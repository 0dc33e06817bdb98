// Answering invitations: from no meeting, as a member, as a host alone, with members, with or
// without a candidate, and through the choose-host dialog.
#include <gtest/gtest.h>

#include <functional>

#include "client/testing/recording_outside.h"

namespace jov::client {
namespace {

using namespace testing;

// An invitation from 10021 "Zhou" to "Review" with the introduction "intro".
const std::string kInvitation =
    "43/   10021/      Zhou/2024-05-01/  12:30:05/                        Review/  5/intro";

// A first invitation opens the invitation dialog with its row, and a second one is added to the
// open dialog. Timer ticks refresh the rows and the shown text. Once the dialog has been closed,
// the next arrival builds it again from every stored invitation.
TEST(InvitationQueue, ArrivalListsTheMeetingAndCountsDown) {
    CoreFixture f;
    f.openWindow();
    f.dispatch(kInvitation);
    auto& dialog = f.dialogs.invitations;
    ASSERT_EQ(dialog.opens, 1);
    EXPECT_EQ(dialog.rows[0].meeting, "Review");
    EXPECT_EQ(dialog.content, "intro");
    // While the dialog is open, this invitation is added as row 1 and the dialog is told the new
    // row count (2). Its open count stays at 1.
    f.dispatch(
        "43/   10022/       Sun/2024-05-01/  12:30:06/                         Other/  3/abc");
    EXPECT_EQ(dialog.rows[1].meeting, "Other");
    EXPECT_EQ(dialog.notifiedCounts, (std::vector<size_t>{2}));

    dialog.selection = 0;
    // Each tick refreshes the shown text from the selected row, so selecting row 0 brings back its
    // introduction.
    f.core.onTimer(TimerId::InvitationQueue);
    EXPECT_EQ(dialog.content, "intro");  // follows the selection
    // With the first tick, 26 ticks have passed. That is past the 25 seconds an unanswered request
    // is given, so row 0 now shows the timeout status.
    for (int i = 0; i < 25; ++i) f.core.onTimer(TimerId::InvitationQueue);
    EXPECT_EQ(dialog.rows[0].statusText, G("处理超时"));
    EXPECT_EQ(dialog.rows[0].image, 1);  // a refreshed invitation row shows image 1

    // A closed invitation dialog is built anew, listing every invitation.
    f.core.invitations().close();
    // This repeats an invitation already held, but it is still stored as a third row rather than
    // merged. The dialog is opened a second time.
    f.dispatch(kInvitation);
    EXPECT_EQ(dialog.opens, 2);
    EXPECT_EQ(dialog.rows.size(), 3u);
}

// One way of accepting an invitation. The case starts from the state that setup builds and uses
// scripted prompt answers and a scripted choose-host result. It lists the exact messages the
// accept must send, the role left afterwards, and whether the inviter's meeting was taken over.
struct Scenario {
    const char* what;
    std::function<void(CoreFixture&)> setup;
    // The scripted replies to the confirmation prompts, used in the order the prompts appear.
    std::vector<PromptAnswer> answers;
    ChooseHostOutcome chooseHost;
    std::vector<std::string> sent;
    Role roleAfter;
    bool adopted;  // the inviter's meeting is the user's meeting now
};

// Each scenario runs accept() on the first invitation and checks the messages sent, the resulting
// role and whose meeting the user is in.
TEST(InvitationQueue, AcceptingScenarios) {
    const auto idle = [](CoreFixture&) {};
    const auto member = [](CoreFixture& f) { f.becomeMember({{"10007", "李四"}}); };
    const auto hostAlone = [](CoreFixture& f) { f.becomeHost(); };
    const auto hostWithMember = [](CoreFixture& f) { f.becomeHost({{"10007", "李四"}}); };
    // A host with one member who has marked member row 1 as candidate host. The messages for that
    // step are drained so that they are not compared with the accept's messages.
    const auto hostWithCandidate = [](CoreFixture& f) {
        f.becomeHost({{"10007", "李四"}});
        f.view.memberSelection = 1;
        f.core.pressButton(SkinButton::CandidateHost);
        f.takeSent();
    };
    // The user applies to the inviter's listed room "Review" and gets the reply dispatched here.
    // So, when the invitation arrives, the user is already a member with 10021 as host, as the
    // expected role and host show.
    const auto inviterIsHost = [](CoreFixture& f) {
        f.dispatch("276/   10021/      Zhou/  6/Review");
        f.view.roomSelection = 1;
        f.core.pressButton(SkinButton::Apply);
        f.dispatch("31/        /          ");
        f.takeSent();
    };
    // The padded nickname is given by the scripted choose-host dialog and also appears inside the
    // expected handover message.
    const std::string li = G("      李四");
    // The message every declining scenario expects as its only output.
    const std::string refusal = withZeros("44/   10021/      Zhou", 2);
    const Scenario scenarios[] = {
        {"in no meeting",
         idle,
         {},
         ChooseHostOutcome::Cancelled,
         {withZeros("43/   10021", 2)},
         Role::None,
         true},
        {"already in the inviter's meeting",
         inviterIsHost,
         {},
         ChooseHostOutcome::Cancelled,
         {},
         Role::Member,
         true},
        {"member says no",
         member,
         {PromptAnswer::No},
         ChooseHostOutcome::Cancelled,
         {refusal},
         Role::Member,
         false},
        {"member leaves his meeting",
         member,
         {},
         ChooseHostOutcome::Cancelled,
         {withZeros("61/   10003/   10011/   10021", 2)},
         Role::None,
         true},
        {"host alone ends his meeting",
         hostAlone,
         {},
         ChooseHostOutcome::Cancelled,
         {"63/   10021"},
         Role::None,
         true},
        {"host with members says no the second time",
         hostWithMember,
         {PromptAnswer::Yes, PromptAnswer::No},
         ChooseHostOutcome::Cancelled,
         {refusal},
         Role::Host,
         false},
        {"host hands over to his candidate",
         hostWithCandidate,
         {},
         ChooseHostOutcome::Cancelled,
         {"62/   10003/   10007/" + li + "/   10021"},
         Role::None,
         true},
        {"host chooses a successor",
         hostWithMember,
         {},
         ChooseHostOutcome::Chosen,
         {"62/   10003/   10007/" + li + "/   10021"},
         Role::None,
         true},
        {"host cancels choosing a successor",
         hostWithMember,
         {},
         ChooseHostOutcome::Cancelled,
         {refusal},
         Role::Host,
         false},
        {"the choose-host dialog fails",
         hostWithMember,
         {},
         ChooseHostOutcome::Failed,
         {"63/   10021"},
         Role::None,
         true},
    };
    // A fresh fixture for each scenario, so that no role, room or prompt state carries over from
    // the last one.
    for (const auto& s : scenarios) {
        CoreFixture f;
        f.openWindow();
        s.setup(f);
        // Captured before the invitation, so that declining cases can prove the user's meeting and
        // host did not change.
        const std::string formerHost = f.core.meetingState().hostId();
        f.dispatch(kInvitation);
        // Prompts shown during setup are dropped so that the scripted answers apply to the accept
        // alone.
        f.prompts.shown.clear();
        f.prompts.answers.assign(s.answers.begin(), s.answers.end());
        // What the choose-host dialog returns: the scenario's outcome and, when a successor is
        // chosen, member 10007 with the padded nickname.
        f.dialogs.chooseHostAnswer = {s.chooseHost, "   10007", li};
        f.dialogs.invitations.selection = 0;
        f.core.invitations().accept();
        EXPECT_EQ(f.takeSent(), s.sent) << s.what;
        EXPECT_EQ(f.role(), s.roleAfter) << s.what;
        if (s.adopted) {
            EXPECT_EQ(f.core.meetingState().hostId(), "   10021") << s.what;
            EXPECT_EQ(f.core.meetingState().meetingName(), "Review") << s.what;
        } else {
            EXPECT_EQ(f.core.meetingState().hostId(), formerHost) << s.what;
        }
        // Whether the invitation is taken up, declined or the successor choice is cancelled, its
        // record ends in the Answered status.
        EXPECT_EQ(f.core.invitations().records()[0].status, RequestStatus::Answered) << s.what;
    }
}

// A host holds a member, an outgoing invitation and a pending application, then accepts an
// invitation. Handing over to a chosen successor must drop all of that and show the inviter's
// meeting.
TEST(InvitationQueue, HostEndingHisMeetingForgetsItsRoomCandidateAndInvitations) {
    CoreFixture f;
    f.openWindow();
    f.becomeHost({{"10007", "李四"}});
    // Checking online user row 2 and pressing Invite records a sent invitation, which must be gone
    // after the accept.
    f.view.onlineUserChecks = {2};
    f.core.pressButton(SkinButton::Invite);
    // An incoming application opens the applications dialog, which must be hidden once the user
    // stops hosting.
    f.dispatch("33/   10022/       Sun/2024-05-01/  12:30:05/  4/join");
    f.dispatch(kInvitation);
    f.dialogs.chooseHostAnswer = {ChooseHostOutcome::Chosen, "   10007", G("      李四")};
    f.dialogs.invitations.selection = 0;
    f.core.invitations().accept();
    // The choose-host dialog listed the members with the user's own line marked.
    ASSERT_EQ(f.dialogs.chooseHostLines.size(), 2u);
    // Row 0 of the choose-host list is the user's own line.
    EXPECT_EQ(f.dialogs.chooseHostOwnIndex, 0u);
    EXPECT_EQ(f.prompts.shown[0].text, G("您现在在会议中，确认要退出当前会议吗？"));
    EXPECT_EQ(f.prompts.shown[0].caption, "BRISEN");
    EXPECT_EQ(f.view.rooms.back().hostId, "   10007");  // his room went to the successor
    EXPECT_TRUE(f.core.sentInvitations().entries().empty());
    EXPECT_FALSE(f.dialogs.applications.visible);
    EXPECT_FALSE(f.core.meetingState().candidate().set);
    EXPECT_EQ(f.view.title, "Review");
    EXPECT_TRUE(f.view.members.empty());
    // Create Meeting is enabled again because the user no longer hosts.
    EXPECT_TRUE(f.enabled(SkinButton::CreateMeeting));
}

// Refuse and Accept without a selected row each show their own prompt, in call order, and send
// nothing. Once a row is selected, refusing sends the refusal.
TEST(InvitationQueue, RefusingNeedsARow) {
    CoreFixture f;
    f.openWindow();
    f.dispatch(kInvitation);
    f.dialogs.invitations.selection.reset();
    f.core.invitations().refuse();
    f.core.invitations().accept();
    EXPECT_EQ(f.promptTexts(),
              (std::vector<std::string>{G("请选择您要拒绝的邀请"), G("请选择您要接受的邀请")}));
    f.dialogs.invitations.selection = 0;
    f.core.invitations().refuse();
    EXPECT_EQ(f.takeSent(), (std::vector<std::string>{withZeros("44/   10021/      Zhou", 2)}));
}

}  // namespace
}  // namespace jov::client
