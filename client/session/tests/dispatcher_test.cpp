// The dispatch loop: commands back to back, each command's length, the drop rules, the zero
// byte, cut commands, and the reactions that work without a conference window.
#include <gtest/gtest.h>

#include "client/testing/recording_outside.h"

namespace jov::client {
namespace {

using namespace testing;

std::vector<std::string> onlineIds(const CoreFixture& f) {
    std::vector<std::string> ids;
    for (const auto& user : f.core.tables().onlineUsers) ids.push_back(user.id);
    return ids;
}

const std::string kUser21 = "99/   10021/      Zhou";  // a user comes online: the probe

TEST(Dispatcher, LoginReplyAndRefusalInOneBlockAreBothActedUpon) {
    CoreFixture f;
    f.dispatch("11/      Wang/ 012");
    EXPECT_EQ(f.core.session().ownName, "Wang");
    EXPECT_EQ(f.notices.posted,
              (std::vector<std::pair<LinkNotice, int>>{{LinkNotice::LoginComplete, 0},
                                                       {LinkNotice::WrongIdOrPassword, 0}}));
}

TEST(Dispatcher, LoginWithUnreadMessagesAsksForThemAndShowsTheNoticeFirst) {
    CoreFixture f;
    f.dispatch("11/    王小明/ 2");
    EXPECT_EQ(f.core.session().ownName, G("王小明"));
    EXPECT_EQ(f.takeSent(), (std::vector<std::string>{withZeros("57", 1)}));
    EXPECT_EQ(f.notices.posted.back(), std::make_pair(LinkNotice::UnreadMessagesFollow, 0));

    // The rest of the block is dispatched only after the modal notice has closed.
    size_t postedDuringNotice = 99;
    f.dialogs.duringUnreadNotice = [&] { postedDuringNotice = f.notices.posted.size(); };
    f.notices.posted.clear();
    f.dispatch(
        "57 2//   10007      李四2024-05-0112:30:05 0/   10009      张三2024-05-0208:00:00 1"
        "58");
    ASSERT_EQ(f.dialogs.unreadNoticeRuns.size(), 1u);
    EXPECT_EQ(
        f.dialogs.unreadNoticeRuns[0],
        (std::vector<WordsNotice>{{"   10007", G("      李四"), "2024-05-01", "12:30:05", 0},
                                  {"   10009", G("      张三"), "2024-05-02", "08:00:00", 1}}));
    EXPECT_EQ(postedDuringNotice, 0u);
    EXPECT_EQ(f.notices.posted,
              (std::vector<std::pair<LinkNotice, int>>{{LinkNotice::LoginComplete, 0}}));
}

TEST(Dispatcher, LengthsCarryTheDispatchToTheNextCommand) {
    CoreFixture f;
    f.openWindow();
    f.becomeHost({{"10007", "李四"}});

    // A member list of two, then a user online.
    f.dispatch("24 2/   10007/      李四/   10009/      张三" + kUser21);
    EXPECT_EQ(f.core.tables().members.size(), 3u);
    EXPECT_EQ(onlineIds(f).back(), "   10021");

    // An application with an empty text is 49 long.
    f.dispatch("33/   10021/      Zhou/2024-05-01/  12:30:05/  0/99/   10022/       Sun");
    ASSERT_EQ(f.core.applications().records().size(), 1u);
    EXPECT_EQ(f.core.applications().records()[0].content, "");
    EXPECT_EQ(onlineIds(f).back(), "   10022");

    // An invited user joined, read at [3..10], then another refused.
    f.view.onlineUserChecks = {3, 4};  // 10021 and 10022
    f.core.pressButton(SkinButton::Invite);
    f.dispatch("41/   10021/      Zhou44/   10022");
    const auto sent = f.core.sentInvitations().entries();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].state, InvitationState::Accepted);
    EXPECT_EQ(sent[1].state, InvitationState::Refused);
    EXPECT_NE(f.core.directory().findMember("10021"), nullptr);
}

TEST(Dispatcher, EndpointListOfTwoIs132Long) {
    CoreFixture f;
    f.openWindow();
    f.becomeMember({{"10007", "李四"}});
    f.dispatch(
        "87 2/   10011/   192.168.1.11/    6100/ 0/    6108/    7100/    7200"
        "/   10007/    192.168.1.7/    6101/ 1/    6109/    7100/    7200" +
        kUser21);
    EXPECT_EQ(f.core.media().wiredIds(), (std::vector<std::string>{"10011", "10007"}));
    EXPECT_EQ(onlineIds(f).back(), "   10021");
}

TEST(Dispatcher, DropRules) {
    struct Case {
        const char* what;
        std::string block;
        std::vector<std::string> added;  // users that came online
    };
    const Case cases[] = {
        {"unknown start drops the whole block", "zz" + kUser21, {}},
        {"unknown characters after a command drop the rest",
         kUser21 + "zz99/   10022/        Wu",
         {"   10021"}},
        {"a zero byte ends the block",
         kUser21 + std::string(1, '\0') + "99/   10022/        Wu",
         {"   10021"}},
        {"28 with an empty room table ends the dispatch", "23281/   10011" + kUser21, {}},
        {"27 with an unknown variant ends the dispatch", "279/   10011" + kUser21, {}},
        {"28 with an unknown variant ends the dispatch", "286/   10011" + kUser21, {}},
        {"15 with another third character goes on after three characters",
         "159" + kUser21,
         {"   10021"}},
        {"a block ending inside the code drops it", kUser21 + "9", {"   10021"}},
    };
    for (const auto& c : cases) {
        CoreFixture f;
        f.openWindow();
        const size_t before = onlineIds(f).size();
        f.dispatch(c.block);
        const auto ids = onlineIds(f);
        EXPECT_EQ(std::vector<std::string>(ids.begin() + static_cast<long>(before), ids.end()),
                  c.added)
            << c.what;
    }
}

TEST(Dispatcher, CreateAnswerWithAnotherVariantOnlyStopsTimer1) {
    CoreFixture f;
    f.openWindow();
    f.dialogs.createAnswer = CreateMeetingInput{"Weekly", "plans"};
    f.core.pressButton(SkinButton::CreateMeeting);
    ASSERT_TRUE(f.timers.isRunning(TimerId::CreateWait));
    f.dispatch("152");
    EXPECT_FALSE(f.timers.isRunning(TimerId::CreateWait));
    EXPECT_EQ(f.role(), Role::None);
    EXPECT_FALSE(f.enabled(SkinButton::CreateMeeting));  // still waiting for timer 1's end
}

TEST(Dispatcher, CommandCutByTheEndOfABlockIsActedUponWithWhatArrived) {
    CoreFixture f;
    f.openWindow();
    const size_t before = onlineIds(f).size();
    f.dispatch(kUser21 + "99/   100");
    auto ids = onlineIds(f);
    EXPECT_EQ(std::vector<std::string>(ids.begin() + static_cast<long>(before), ids.end()),
              (std::vector<std::string>{"   10021", "   100"}));
    EXPECT_EQ(f.core.tables().onlineUsers.back().name, "");

    // The remainder at the start of the next block is read as a new command: here "22" with
    // a count that is no number empties the room list, and what follows it is no command.
    ASSERT_FALSE(f.core.tables().rooms.empty());
    f.dispatch("22/        Wu" + kUser21);
    EXPECT_TRUE(f.core.tables().rooms.empty());
    EXPECT_EQ(onlineIds(f).size(), ids.size());
}

TEST(Dispatcher, WithoutAConferenceWindowOnlyLoginAndMessagesAct) {
    CoreFixture f;
    f.dispatch(kUser21 + "66" + "AA  2hi" + "58");
    EXPECT_TRUE(f.core.tables().onlineUsers.empty());
    EXPECT_TRUE(f.view.chat.empty());
    EXPECT_EQ(f.notices.posted,
              (std::vector<std::pair<LinkNotice, int>>{{LinkNotice::RequestedMessageArrived, 1},
                                                       {LinkNotice::LoginComplete, 0}}));

    f.openWindow();
    f.core.userExit();  // forgets the window: late commands find nothing to update
    const size_t before = f.core.tables().onlineUsers.size();
    f.dispatch(kUser21);
    EXPECT_EQ(f.core.tables().onlineUsers.size(), before);
}

TEST(Dispatcher, StoredMessagesTakeReadWindowsUntilAllTenAreOpen) {
    CoreFixture f;
    const std::string message = "82   10007      李四2024-05-0112:30:05  5hello";
    for (int i = 0; i < 10; ++i) f.dispatch(message);
    ASSERT_EQ(f.dialogs.readMessages.size(), 10u);
    EXPECT_EQ(f.dialogs.readMessages[9].first, 9u);
    EXPECT_EQ(f.dialogs.readMessages[0].second,
              (ReceivedWords{10007, G("      李四"), "hello", "2024-05-01", "12:30:05"}));
    EXPECT_TRUE(f.notices.posted.empty());  // 82 tells the notice dialog nothing

    // The eleventh (an answer to 86) is shown in a message box and still drops its notice.
    f.dispatch("65   10009      张三2024-05-0208:00:00  2ok");
    EXPECT_EQ(f.dialogs.readMessages.size(), 10u);
    EXPECT_EQ(f.promptTexts(),
              (std::vector<std::string>{G("ID:   10009 姓名:      张三 给您留言\r\bok")}));
    EXPECT_EQ(f.notices.posted,
              (std::vector<std::pair<LinkNotice, int>>{{LinkNotice::RequestedMessageArrived, 1}}));

    // A closed window frees its slot.
    f.core.readMessages().closed(4);
    f.dispatch(message);
    EXPECT_EQ(f.dialogs.readMessages.back().first, 4u);
}

}  // namespace
}  // namespace jov::client
