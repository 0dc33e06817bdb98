// Sending chat lines: to the meeting, to checked members, the "f" shortcut and the field check.
#include <gtest/gtest.h>

#include "client/testing/recording_outside.h"

namespace jov::client {
namespace {

using namespace testing;

// Each case runs in a fresh fixture where the user, 10003, is a member of 10011's meeting together
// with 10007 and 10009.
TEST(Chat, SendingCases) {
    struct Case {
        const char* what;
        std::string input;
        std::vector<std::string> to;  // the members chosen: host 10011, self 10003, 10007, 10009
        std::vector<std::string> sent;
        std::vector<std::string> shown;
        bool inputCleared;
        std::vector<std::string> engineCalls;
    };
    // The names carry the leading spaces the member table keeps, and the shown lines use them as
    // stored.
    const std::string li = G("      李四");
    const std::string zhang = G("      张三");
    // Recipients are matched by ID, so an unpadded "10009" still matches. The user's own ID is
    // passed over, and the count of recipients ends the sent text (hi1, hi2). Input starting with
    // "f" is not sent and is not cleared; its number goes to the video engine, and "fine" gives 0.
    // Input over 150 bytes is cleared but not sent, while exactly 150 bytes is sent.
    const Case cases[] = {
        {"to the whole meeting",
         G("大家好"),
         {},
         {withZeros("69/0/   10011/" + G("大家好"), 1)},
         {G("王小明:大家好\r\n")},
         true,
         {}},
        {"to one member",
         "hi",
         {"   10007"},
         {withZeros("69/1/   10007/hi1", 1)},
         {G("对") + li + " " + G("说:hi\r\n")},
         true,
         {}},
        {"to two members, the user himself passed over",
         "hi",
         {"   10003", "   10007", "10009"},
         {withZeros("69/1/   10007/   10009/hi2", 1)},
         {G("对") + li + " " + zhang + " " + G("说:hi\r\n")},
         true,
         {}},
        {"only the user himself chosen", "hi", {"   10003"}, {}, {}, true, {}},
        {"nobody of the meeting chosen", "hi", {"   10099"}, {}, {}, true, {}},
        {"frame-rate shortcut", "f12", {}, {}, {}, false, {"videoSetBaseFrames 12"}},
        {"any word with a leading f", "fine", {}, {}, {}, false, {"videoSetBaseFrames 0"}},
        {"empty input", "", {}, {}, {}, false, {}},
        {"more than 150 bytes", std::string(151, 'a'), {}, {}, {}, true, {}},
        {"150 bytes",
         std::string(150, 'a'),
         {},
         {withZeros("69/0/   10011/" + std::string(150, 'a'), 1)},
         {G("王小明:") + std::string(150, 'a') + "\r\n"},
         true,
         {}},
    };
    for (const auto& c : cases) {
        CoreFixture f;
        f.openWindow();
        f.becomeMember({{"10007", "李四"}, {"10009", "张三"}});
        // With the colour set, every shown line is checked to use it and not to be bold.
        f.core.chat().setOwnColour(0x00FF00);
        f.core.sendChat(c.input, c.to);
        EXPECT_EQ(f.takeSent(), c.sent) << c.what;
        std::vector<std::string> shown;
        for (const auto& line : f.view.chat) {
            EXPECT_EQ(line.colour, 0x00FF00u) << c.what;
            EXPECT_FALSE(line.bold) << c.what;
            shown.push_back(line.text);
        }
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_EQ(f.view.inputClears, c.inputCleared ? 1 : 0) << c.what;
        EXPECT_EQ(f.engines.take(), c.engineCalls) << c.what;
    }
}

// Outside a meeting sendChat neither sends, shows nor clears anything.
TEST(Chat, OutsideAMeetingNothingHappens) {
    CoreFixture f;
    f.openWindow();
    f.core.sendChat("hello");
    EXPECT_TRUE(f.takeSent().empty());
    EXPECT_TRUE(f.view.chat.empty());
    EXPECT_EQ(f.view.inputClears, 0);
}

// After the host change the view's order differs from the table's, so this shows that a recipient
// is looked up by the ID in his row, not by his position.
TEST(Chat, RecipientsAreFoundByTheirIdAfterAHostChange) {
    CoreFixture f;
    f.openWindow();
    f.becomeMember({{"10007", "李四"}, {"10009", "张三"}});
    // 10009 took over: he is shown first although he is last in the table.
    f.dispatch("272/   10009/      张三/   10011");
    ASSERT_EQ(f.view.members[2].id, "   10007");
    f.core.sendChat("hi", std::vector<std::string>{f.view.members[2].id});
    EXPECT_EQ(f.takeSent(), (std::vector<std::string>{withZeros("69/1/   10007/hi1", 1)}));
}

}  // namespace
}  // namespace jov::client
