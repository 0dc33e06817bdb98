// Every client command's exact bytes on the wire, with GBK names (two bytes per character).
#include <gtest/gtest.h>

#include <vector>

#include "client/session/protocol/protocol.h"
#include "platform/text/gbk.h"

namespace jov::protocol {
namespace {

// Converts UTF-8 literals to GBK, the encoding the client writes, so each Chinese character in an
// expectation is two bytes.
std::string G(std::string_view utf8) {
    return text::utf8ToGbk(utf8);
}
// Builds the zero bytes that follow a command on the wire; the count-and-character constructor is
// needed because a string literal would end at its first zero.
std::string zeros(size_t n) {
    return std::string(n, '\0');
}

// Compares wireBytes(), the text plus its zero terminator: two zeros for most commands, one for
// 57, 69 and x, and none for the bare 15, 62, 63, 16, 17 and 19.
TEST(ClientCommands, ExactBytesOfEveryCommand) {
    const std::string wang = G("王小明");  // six bytes: "%10s" gives four spaces
    const std::vector<std::string> two = {"10003", "10007"};
    // An ID that is already eight bytes wide is written unchanged, while the five-digit IDs in
    // `two` gain three spaces of padding.
    const std::vector<std::string> one = {"   10007"};
    struct Case {
        const char* what;
        ClientCommand command;
        std::string bytes;
    };
    // IDs are right-aligned to eight bytes and names to ten, so "Li" is written after eight
    // spaces; in 15 the four-byte meeting name is right-aligned to 30 behind 26 spaces.
    const Case cases[] = {
        {"11 login", login(10003, "pw", "192.168.1.5"),
         "11/   10003/        pw/    192.168.1.5v1.1"},
        {"11 full password, no LAN address", login(99999999, "0123456789", ""),
         "11/99999999/0123456789/" + std::string(15, ' ') + "v1.1"},
        {"57 three bytes", requestUnreadNotices(), "57" + zeros(1)},
        {"86", requestStoredMessage("   10003", "10007", "12:30:05"),
         "86/   10003/   10007/12:30:05"},
        {"73", leaveMessage("10007", G("你好")), "73/   10007/" + G("你好") + zeros(2)},
        {"21", requestOnlineUsers(), "21/ 1" + zeros(2)},
        {"22", requestRooms(), "22/ 1" + zeros(2)},
        {"24", requestMemberList("   10003"), "24/1/   10003" + zeros(2)},
        {"87", requestMediaEndpoints("10003"), "87/   10003" + zeros(2)},
        {"15 without a slash after the 1", createMeeting(wang, G("周会"), G("本周计划")),
         "15/1    " + wang + "/" + std::string(26, ' ') + G("周会") + "/" + G("本周计划")},
        {"31", applyToJoin("10003", "   10007", wang, G(kApplyTextUtf8)),
         "31/   10003/   10007/    " + wang + "/" + G("请求加入会议") + zeros(2)},
        {"35", acceptApplication("10007", "Li"), "35/   10007/        Li" + zeros(2)},
        {"36", refuseApplication("10007", wang), "36/   10007/    " + wang + zeros(2)},
        {"41 two invitees", invite(two), "41/   10003/   10007/ 2" + zeros(2)},
        {"43", acceptInvitation("10003"), "43/   10003" + zeros(2)},
        {"44", refuseInvitation("10003", wang), "44/   10003/    " + wang + zeros(2)},
        {"61 two zeros", acceptInvitationLeavingMeeting("10007", "10003", "10009"),
         "61/   10007/   10003/   10009" + zeros(2)},
        {"62 bare", acceptInvitationHandingOver("10003", "10007", wang, "10009"),
         "62/   10003/   10007/    " + wang + "/   10009"},
        {"63 bare", acceptInvitationEndingMeeting("10009"), "63/   10009"},
        {"51", sendOut("10007"), "51/   10007" + zeros(2)},
        {"71", nameCandidateHost("10007", wang), "71/   10007/    " + wang + zeros(2)},
        {"16", leaveMeetingAlone("10003"), "16/   10003"},
        {"17", leaveMeetingAsMember("10007", "10003"), "17/   10007/   10003"},
        {"19", leaveMeetingHandingOver("10003", "10007", wang), "19/   10003/   10007/    " + wang},
        {"69 to the meeting", chatToMeeting("10003", G("大家好")),
         "69/0/   10003/" + G("大家好") + zeros(1)},
        {"69 to one member", chatToMembers(one, "hi"), "69/1/   10007/hi1" + zeros(1)},
        {"69 to two members", chatToMembers(two, "hi"), "69/1/   10003/   10007/hi2" + zeros(1)},
        {"x two bytes", keepAlive(), "x" + zeros(1)},
    };
    // `what` names the failing case, since the loop alone does not show which command differed.
    for (const auto& c : cases) {
        EXPECT_EQ(c.command.wireBytes(), c.bytes) << c.what;
    }
}

// 3 + 8 + 1 + 10 + 1 + 15 + 4 = 42: the code with its slash, the ID, the password and the address
// at their widths with slashes, then "v1.1"; empty values are padded up to the same size.
TEST(ClientCommands, LoginIsAlways42BytesAndOverLongValuesPushLaterFields) {
    EXPECT_EQ(login(1, "", "").text.size(), 42u);
    // Every field here fills its width exactly: an eight-digit ID, a ten-byte password and a
    // fifteen-byte address.
    EXPECT_EQ(login(12345678, "abcdefghij", "192.168.100.200").text.size(), 42u);
    // Nothing is cut: an 11-byte name in 71 pushes the end one place right.
    EXPECT_EQ(nameCandidateHost("10007", "ABCDEFGHIJK").text, "71/   10007/ABCDEFGHIJK");
    // Ten addressees need two digits for the count.
    const std::vector<std::string> ten(10, "1");
    // The addressee count comes right after the text with no separator, so ten addressees end the
    // command in "t10".
    EXPECT_TRUE(chatToMembers(ten, "t").text.ends_with("/t10"));
}

}  // namespace
}  // namespace jov::protocol
