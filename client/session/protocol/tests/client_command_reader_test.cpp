// The server's side of client commands: splitting streams in all three terminator forms and
// reading fields, checked against the client's own formatting.
#include <gtest/gtest.h>

#include <vector>

#include "client/session/protocol/protocol.h"
#include "platform/text/gbk.h"

namespace jov::protocol {
namespace {

std::string G(std::string_view utf8) {
    return text::utf8ToGbk(utf8);
}

struct RoundTrip {
    ClientCommand command;
    ClientRequest request;
};

// Every command the client sends, with what the server must read from it.
std::vector<RoundTrip> everyCommand() {
    const std::string wang = G("王小明");
    const std::vector<std::string> two = {"10003", "10007"};
    return {
        {login(10003, "pw", "192.168.1.5"), LoginRequest{10003, "pw", "192.168.1.5", "v1.1"}},
        {requestUnreadNotices(), UnreadNoticesRequest{}},
        {requestStoredMessage("10003", "10007", "12:30:05"),
         StoredMessageRequest{"10003", "10007", "12:30:05"}},
        {leaveMessage("10007", G("你好 /x")), LeaveMessageRequest{"10007", G("你好 /x")}},
        {requestOnlineUsers(), OnlineUsersRequest{1}},
        {requestRooms(), RoomsRequest{1}},
        {requestMemberList("10003"), MemberListRequest{"10003"}},
        {requestMediaEndpoints("10003"), MediaEndpointsRequest{"10003"}},
        {applyToJoin("10003", "10007", wang, G(kApplyTextUtf8)),
         ApplyRequest{"10003", "10007", wang, G(kApplyTextUtf8)}},
        {acceptApplication("10007", wang), ApplicationAnswer{true, "10007", wang}},
        {refuseApplication("10007", "Li"), ApplicationAnswer{false, "10007", "Li"}},
        {invite(two), InviteRequest{two, 2}},
        {acceptInvitation("10003"), AcceptInvitationRequest{"10003"}},
        {refuseInvitation("10003", wang), RefuseInvitationRequest{"10003", wang}},
        {acceptInvitationLeavingMeeting("10007", "10003", "10009"),
         AcceptLeavingMeetingRequest{"10007", "10003", "10009"}},
        {acceptInvitationHandingOver("10003", "10007", wang, "10009"),
         AcceptHandingOverRequest{"10003", "10007", wang, "10009"}},
        {acceptInvitationEndingMeeting("10009"), AcceptEndingMeetingRequest{"10009"}},
        {sendOut("10007"), SendOutRequest{"10007"}},
        {nameCandidateHost("10007", wang), CandidateHostRequest{"10007", wang}},
        {leaveMeetingAlone("10003"), LeaveAloneRequest{"10003"}},
        {leaveMeetingAsMember("10007", "10003"), LeaveAsMemberRequest{"10007", "10003"}},
        {leaveMeetingHandingOver("10003", "10007", wang),
         LeaveHandingOverRequest{"10003", "10007", wang}},
        {chatToMeeting("10003", G("大家好")), ChatRequest{false, "10003", {}, G("大家好")}},
        {chatToMembers(two, "ends in 7"), ChatRequest{true, "", two, "ends in 7"}},
        {chatToMembers(std::vector<std::string>{"10007"}, ""),
         ChatRequest{true, "", {"10007"}, ""}},
        {keepAlive(), KeepAliveRequest{}},
    };
}

std::vector<std::string> commandTexts(const ClientStreamSplit& split) {
    std::vector<std::string> out;
    for (const auto& frame : split.frames) {
        EXPECT_EQ(frame.kind, FrameKind::Command) << frame.bytes;
        out.emplace_back(frame.bytes);
    }
    return out;
}

TEST(ClientCommandReader, ReadsBackEveryCommandTheClientFormats) {
    for (const auto& c : everyCommand()) {
        const auto parsed = parseClientCommand(c.command.text);
        ASSERT_TRUE(parsed.has_value()) << c.command.text;
        EXPECT_EQ(*parsed, c.request) << c.command.text;
    }
    const auto create = parseClientCommand(createMeeting(G("王小明"), G("周会"), "intro").text);
    ASSERT_TRUE(create.has_value());
    EXPECT_EQ(*create, ClientRequest(CreateMeetingRequest{1, G("王小明"), G("周会"), "intro"}));
}

TEST(ClientCommandReader, SplitsBackToBackCommandsInAllTerminatorFormsAtEveryCut) {
    std::string stream;
    std::vector<std::string> expected;
    for (const auto& c : everyCommand()) {
        stream += c.command.wireBytes();
        expected.push_back(c.command.text);
    }
    const auto whole = splitClientCommands(stream);
    EXPECT_EQ(whole.consumed, stream.size());
    EXPECT_EQ(commandTexts(whole), expected);

    // However TCP cuts the stream into two reads, the reader gets the same commands, keeping the
    // unconsumed tail of the first read in front of the second.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        const std::string firstRead = stream.substr(0, cut);
        const auto first = splitClientCommands(firstRead);
        ASSERT_LE(first.consumed, cut);
        std::vector<std::string> got = commandTexts(first);
        const std::string secondRead = stream.substr(first.consumed);
        const auto second = splitClientCommands(secondRead);
        for (auto& text : commandTexts(second)) got.push_back(text);
        ASSERT_EQ(got, expected) << "cut at " << cut;
    }
}

TEST(ClientCommandReader, BareCreateEndsAtAZeroByteOrAtTheEndOfTheRead) {
    const std::string create = createMeeting("Wang", "Weekly", "plans").text;
    auto alone = splitClientCommands(create);
    ASSERT_EQ(alone.frames.size(), 1u);
    EXPECT_EQ(alone.frames[0].bytes, create);
    EXPECT_EQ(alone.consumed, create.size());

    const std::string two = create + std::string(1, '\0') + keepAlive().wireBytes();
    auto followed = splitClientCommands(two);
    EXPECT_EQ(commandTexts(followed), (std::vector<std::string>{create, "x"}));

    // A command sent right after the bare 15 brings its zero bytes: it is split off the end.
    struct Case {
        ClientCommand after;
        std::string introduction;
    };
    const Case cases[] = {
        {keepAlive(), "plans"},
        {keepAlive(), "max"},  // an introduction ending in x keeps it
        {chatToMeeting("10003", "hi"), "plans"},
        {requestRooms(), G("本周计划 21/ 1")},
        {leaveMessage("10007", "x"), ""},
        {keepAlive(), "\xB0x"},  // a character whose second byte is "x"
    };
    for (const auto& c : cases) {
        const std::string first = createMeeting("Wang", "Weekly", c.introduction).text;
        const std::string stream = first + c.after.wireBytes() + keepAlive().wireBytes();
        const auto split = splitClientCommands(stream);
        EXPECT_EQ(commandTexts(split), (std::vector<std::string>{first, c.after.text, "x"}))
            << c.introduction;
        EXPECT_EQ(split.consumed, stream.size());
    }
}

TEST(ClientCommandReader, GarbageIsSkippedToTheNextZeroByteAndReported) {
    const std::string stream =
        std::string("zz junk", 7) + std::string(2, '\0') + requestRooms().wireBytes() + "??";
    const auto split = splitClientCommands(stream);
    ASSERT_EQ(split.frames.size(), 3u);
    EXPECT_EQ(split.frames[0].kind, FrameKind::Garbage);
    EXPECT_EQ(split.frames[0].bytes, "zz junk");
    EXPECT_EQ(split.frames[1].bytes, "22/ 1");
    EXPECT_EQ(split.frames[2].kind, FrameKind::Garbage);
    EXPECT_EQ(split.consumed, stream.size());

    // A command that should end at a zero byte but has none within the limit is garbage.
    const std::string endless = "73/   10007/" + std::string(kMaxClientCommandBytes, 'a');
    const auto overlong = splitClientCommands(endless);
    ASSERT_FALSE(overlong.frames.empty());
    EXPECT_EQ(overlong.frames[0].kind, FrameKind::Garbage);
    EXPECT_EQ(overlong.frames[0].bytes.size(), kMaxClientCommandBytes);

    // A fixed-length command cut short by a zero byte is garbage up to it and does not
    // swallow the command after it.
    const std::string cutShort = std::string("35/x\0\0", 6) + requestRooms().wireBytes();
    const auto shortSplit = splitClientCommands(cutShort);
    ASSERT_EQ(shortSplit.frames.size(), 2u);
    EXPECT_EQ(shortSplit.frames[0], (ClientFrame{FrameKind::Garbage, "35/x"}));
    EXPECT_EQ(shortSplit.frames[1], (ClientFrame{FrameKind::Command, "22/ 1"}));

    // A lone first digit of a code waits for more; a 73 without its zero byte too.
    EXPECT_EQ(splitClientCommands("2").consumed, 0u);
    EXPECT_EQ(splitClientCommands("73/   10007/hel").consumed, 0u);
    EXPECT_TRUE(splitClientCommands("73/   10007/hel").frames.empty());
}

TEST(ClientCommandReader, MalformedCommandsReadAsNothing) {
    const char* cases[] = {
        "21/1",                 // too short
        "35/10007/        Li",  // ID not padded: separators in the wrong places
        "69/2/   10003/hi",     // neither 0 nor 1
        "69/1/   10007/hi",     // no count at the end
        "69/1   10007/hi1",     // the list's slash missing
        "41/   10003/ 2x",      // length does not fit the list
        "11/   10003/        pw/    192.168.1.5v1.",  // 41 bytes
        "99/   10003",                                // a server command
        "",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(parseClientCommand(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace jov::protocol
