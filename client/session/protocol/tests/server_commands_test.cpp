// Server commands: fields at their positions, each command's length, cut and malformed input,
// and the server's writing of every layout read back by the client's reading.
#include <gtest/gtest.h>

#include <vector>

#include "client/session/protocol/protocol.h"
#include "platform/text/gbk.h"

namespace jov::protocol {
namespace {

std::string G(std::string_view utf8) {
    return text::utf8ToGbk(utf8);
}

// Parses the block and checks that a command was read, that its length matches and that it is of
// type Body; on any failure it records the failure and returns a default Body, so the caller's
// comparison fails instead of dereferencing nothing.
template <typename Body>
Body bodyOf(std::string_view block, size_t expectedLength) {
    const auto command = parseServerCommand(block);
    EXPECT_TRUE(command.has_value()) << block;
    if (!command) return Body{};
    EXPECT_EQ(command->length, expectedLength) << block;
    const Body* body = std::get_if<Body>(&command->body);
    EXPECT_NE(body, nullptr) << block;
    return body ? *body : Body{};
}

// Each block carries the start of the next command after the one read. In the 11 block, 3 + a
// ten-byte name + a slash + a two-byte count = 16, so the trailing "12" is not read.
TEST(ServerCommands, ReadsFieldsAtTheirPositionsWithTheirLengths) {
    const std::string wang = G("王小明");
    EXPECT_EQ(bodyOf<LoginAccepted>("11/    " + wang + "/ 212", 16),
              (LoginAccepted{"    " + wang, 2}));
    // The header "24 2" is four bytes, and each entry is 20 (slash, eight-byte ID, slash, ten-byte
    // name): 4 + 40 = 44.
    EXPECT_EQ(bodyOf<Members>("24 2/   10007/        Li/   10009/    " + wang + "99/", 44),
              (Members{{{"   10007", "        Li"}, {"   10009", "    " + wang}}}));
    // An application with an empty text is 49 long.
    EXPECT_EQ(bodyOf<Application>("33/   10007/        Li/2024-05-01/  12:30:05/  0/12", 49),
              (Application{"   10007", "        Li", "2024-05-01", "  12:30:05", ""}));
    // 41 carries a single entry, 2 + 1 + 8 + 1 + 10 = 22 bytes long, so "99/..." after it starts
    // the next command.
    EXPECT_EQ(bodyOf<InviteeJoined>("41/   10007/        Li99/   10009/      Wang", 22),
              (InviteeJoined{"   10007", "        Li", false}));
    // The fourth character 4 sets offline; the three ID and name fields give 3 + 9 + 11 + 9 = 32.
    EXPECT_EQ(bodyOf<HostChanged>("274/   10007/        Li/   10003", 32),
              (HostChanged{"   10007", "        Li", "   10003", true}));
    // The three-digit length "  6" takes the room name as "Weekly" and leaves out the dots: 3 + 9
    // + 11 + 4 + 1 + 6 = 34.
    EXPECT_EQ(bodyOf<RoomOpened>("276/   10003/      Wang/  6/Weekly..", 34),
              (RoomOpened{"   10003", "      Wang", "Weekly"}));
    EXPECT_EQ(bodyOf<RoomHostRenamed>("282/   10003/   10003/    " + wang, 32),
              (RoomHostRenamed{"   10003", "    " + wang}));
    // A two-character code, a three-digit length and the text: 2 + 3 + 8 = 13, and 2 + 3 + 2 = 7
    // for AA.
    EXPECT_EQ(bodyOf<ChatLine>("69  8Wang:hi!12", 13), (ChatLine{"Wang:hi!"}));
    EXPECT_EQ(bodyOf<SystemNotice>("AA  2ok", 7), (SystemNotice{"ok"}));
    // Any third character after "15" is kept as the variant.
    EXPECT_EQ(bodyOf<CreateAnswer>("150", 3).variant, '0');
    EXPECT_EQ(bodyOf<CreateAnswer>("159", 3).variant, '9');
    // An unknown variant has length 0 and keeps at most three characters, only two at the end of a
    // block.
    EXPECT_EQ(bodyOf<UnknownVariant>("279/   10007", 0).code, "279");
    EXPECT_EQ(bodyOf<UnknownVariant>("28", 0).code, "28");
}

// "87 2" is four bytes, and each entry is 64 bytes: the ID is eight wide, the address fifteen, the
// ports eight and the slot two, each after a slash. 4 + 2 × 64 = 132, so "23" is not read.
TEST(ServerCommands, EndpointListOfTwoIs132Long) {
    const std::string entry1 = "/   10003/   192.168.1.10/    6100/ 0/    6108/    7100/    7200";
    const std::string entry2 = "/   10009/     10.0.0.200/    6101/ 1/    6109/    7100/    7200";
    ASSERT_EQ(entry1.size(), 64u);
    const auto body = bodyOf<MediaEndpoints>("87 2" + entry1 + entry2 + "23", 132);
    ASSERT_EQ(body.entries.size(), 2u);
    EXPECT_EQ(body.entries[0],
              (EndpointEntry{"   10003", "   192.168.1.10", 6100, 0, 6108, 7100, 7200}));
    EXPECT_EQ(body.entries[1].ip, "     10.0.0.200");
    EXPECT_EQ(body.entries[1].slot, 1);
}

// Each online-user entry is 23 bytes (slash, ID, name, two-digit status, two-digit role), so three
// entries give 4 + 69 = 73. The second entry reads "   " for its name and 0 for its numbers, and
// the third, which never started, is not read.
TEST(ServerCommands, CutAndMalformedCommandsReadWhatIsThere) {
    // A list cut by the end of the block: the cut entry reads what arrived, entries that never
    // started are not read, and the length still says where the command would end.
    const auto cut = bodyOf<OnlineUsers>("21 3/   10003      Wang6552/   10007   ", 73);
    ASSERT_EQ(cut.users.size(), 2u);
    EXPECT_EQ(cut.users[0], (OnlineUserEntry{"   10003", "      Wang", 65, 52}));
    EXPECT_EQ(cut.users[1], (OnlineUserEntry{"   10007", "   ", 0, 0}));
    // Non-numbers read as 0; counts and lengths below zero count as zero.
    EXPECT_EQ(bodyOf<OnlineUsers>("21-5/   10003", 4).users.size(), 0u);
    // The length "-12" counts as zero, giving 2 + 3 = 5 and an empty text.
    EXPECT_EQ(bodyOf<ChatLine>("69-12abc", 5).text, "");
    EXPECT_EQ(bodyOf<LoginAccepted>("11/      Wang/xy", 16).unreadCount, 0);
    // 2 + 1 + 8 + 1 + 10 = 22; the cut ID reads what arrived, and the name reads empty.
    EXPECT_EQ(bodyOf<UserOnline>("99/   100", 22), (UserOnline{"   100", ""}));
    // A text longer than what arrived reads what is there.
    EXPECT_EQ(bodyOf<SystemNotice>("AA 20short", 25).text, "short");

    // Beginnings that match no command, including blocks too short to hold a code, read as
    // nothing.
    for (const char* unknown : {"", "1", "10", "xx/   10003", "56", "A", "aa"}) {
        EXPECT_FALSE(parseServerCommand(unknown).has_value()) << unknown;
    }
}

// Each written command has a 99 appended, so the reader must stop exactly at the written length;
// reading the command back and writing it again must give the same bytes, even though the values
// read back keep their padding.
TEST(ServerCommands, WrittenCommandsReadBackWithTheirLength) {
    const std::string wang = G("王小明");
    const std::vector<ServerCommandBody> bodies = {
        LoginAccepted{wang, 3},
        LoginRefused{},
        IdInUse{},
        UnreadNotices{{{"10007", wang, "2024-05-01", "12:30:05", 0},
                       {"10009", "Li", "2024-05-02", "08:00:00", 1}}},
        NoUnreadMessages{},
        StoredMessage{true, "10007", wang, "2024-05-01", "12:30:05", G("明天见")},
        StoredMessage{false, "10007", "Li", "2024-05-01", "12:30:05", ""},
        MessageGone{},
        CreateAnswer{'0'},
        CreateAnswer{'1'},
        MeetingEnded{true},
        MeetingEnded{false},
        OnlineUsers{{{"10003", wang, 65, 52}, {"10007", "Li", 65, 52}}},
        OnlineUsers{},
        Rooms{{{G("周会"), "10003", "", wang}, {"Design", "10009", "ab", "Zhao"}}},
        NoRooms{},
        Members{{{"10007", "Li"}}},
        NoOtherMembers{},
        MemberLeft{"10007", false},
        MemberLeft{"10007", true},
        HostChanged{"10007", "Li", "10003", false},
        HostChanged{"10007", "Li", "10003", true},
        BecameHost{"10003", false},
        BecameHost{"10003", true},
        RoomOpened{"10009", "Zhao", G("设计评审")},
        RoomClosed{"10009", false},
        RoomClosed{"10009", true},
        RoomHostRenamed{"10009", "Zhao"},
        MemberJoined{"10011", "Sun", false},
        MemberJoined{"10011", "Sun", true},
        HostJoined{"10012", "Qian", "10011", "Sun"},
        ApplicationAccepted{"", ""},
        ApplicationAccepted{"10007", "Li"},
        ApplicationRefused{},
        Application{"10007", "Li", "2024-05-01", "12:30:05", G("请求加入会议")},
        Invitation{"10003", wang, "2024-05-01", "12:30:05", G("周会"), G("本周计划")},
        InviteeJoined{"10007", "Li", false},
        InviteeJoined{"10007", "Li", true},
        InviteeRefused{"10007"},
        InviteeHostJoined{"10012", "Qian", "10011", "Sun"},
        JoinedByInvitation{true},
        JoinedByInvitation{false},
        SentOut{},
        UserOffline{"10007"},
        UserOnline{"10007", wang},
        ChatLine{wang + ":hi"},
        SystemNotice{wang + G("加入会议")},
        MediaEndpoints{{{"10003", "192.168.1.10", 6100, 0, 6108, 7100, 7200},
                        {"10009", "10.0.0.200", 40001, 6, 40009, 7100, 7200}}},
    };
    for (const auto& body : bodies) {
        const std::string text = formatServerCommand(body);
        const auto read = parseServerCommand(text + "99/   10001/      Next");
        ASSERT_TRUE(read.has_value()) << text;
        EXPECT_EQ(read->length, text.size()) << text;
        EXPECT_EQ(read->body.index(), body.index()) << text;
        EXPECT_EQ(formatServerCommand(read->body), text);
    }
    EXPECT_EQ(formatServerCommand(MemberJoined{"10011", "Sun", true}), "284/   10011/       Sun");
    // The byte after the 45 code is open, so it is written as "/", giving two slashes.
    EXPECT_EQ(formatServerCommand(InviteeHostJoined{"10012", "Qian", "10011", "Sun"}),
              "45//   10012/      Qian/   10011/       Sun");
    // The three-digit length field can say at most 999, so the 1200-byte text is cut to 999 bytes
    // behind a five-byte code and length.
    EXPECT_EQ(formatServerCommand(ChatLine{std::string(1200, 'a')}).size(), 5u + 999u);
}

}  // namespace
}  // namespace jov::protocol
