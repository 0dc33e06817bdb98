// The checks of the create-meeting and choose-host dialogs.
#include <gtest/gtest.h>

#include "client/dialogs/dialog_checks.h"
#include "client/testing/recording_outside.h"

namespace jov::client {
namespace {

using testing::G;

// The name limit is 28 bytes and the introduction limit 100: 28 passes, while 29 and 101 fail.
TEST(DialogChecks, CreateMeetingFields) {
    struct Case {
        std::string name, introduction;
        CreateMeetingProblem problem;
    };
    // With both fields empty, the missing name is the problem reported. A text of only line breaks
    // counts as filled in.
    const Case cases[] = {
        {std::string(28, 'n'), "x", CreateMeetingProblem::None},
        {G("十四个汉字的会议名称正好够长"), G("简介"), CreateMeetingProblem::None},  // 28 bytes
        {std::string(29, 'n'), "x", CreateMeetingProblem::FieldTooLong},
        {"n", std::string(101, 'i'), CreateMeetingProblem::FieldTooLong},
        {"", "x", CreateMeetingProblem::NameMissing},
        {"", "", CreateMeetingProblem::NameMissing},
        {"n", "", CreateMeetingProblem::IntroductionMissing},
        {"n", "\r\n\r\n", CreateMeetingProblem::None},  // only line breaks is not empty
    };
    for (const auto& c : cases) {
        // The name is printed when a check fails, to show which case broke.
        EXPECT_EQ(checkCreateMeeting(c.name, c.introduction), c.problem) << c.name;
    }
    EXPECT_EQ(createMeetingMessage(CreateMeetingProblem::NameMissing), G("请输入会议名称"));
    EXPECT_EQ(createMeetingMessage(CreateMeetingProblem::IntroductionMissing), G("请输入会议简介"));
}

TEST(DialogChecks, ChooseHostRefusesNoLineAndTheOwnLine) {
    std::vector<MeetingMember> members(3);
    members[0].id = "   10003";
    members[0].name = "Wang";
    members[1].id = "   10007";
    members[1].name = "Li";
    members[2].id = "   10009";
    members[2].name = "Zhang";
    // The own ID "10003" is matched against the padded "   10003", giving ownIndex 0.
    const ChooseHostList list = chooseHostList(members, "10003");
    EXPECT_EQ(list.ownIndex, 0u);
    ASSERT_EQ(list.lines.size(), 3u);
    // With no line selected, no host is chosen.
    EXPECT_FALSE(pickNewHost(list.lines, list.ownIndex, std::nullopt));
    EXPECT_EQ(pickNewHostReminder(), G("请选择你要选定的主持人"));
    EXPECT_FALSE(pickNewHost(list.lines, list.ownIndex, 0));  // the first line is the user
    // Index 7 lies past the three lines and is refused.
    EXPECT_FALSE(pickNewHost(list.lines, list.ownIndex, 7));
    const auto chosen = pickNewHost(list.lines, list.ownIndex, 2);
    ASSERT_TRUE(chosen);
    // The chosen ID keeps its padding as listed.
    EXPECT_EQ(chosen->id, "   10009");
    EXPECT_EQ(chosen->name, "Zhang");
}

}  // namespace
}  // namespace jov::client
