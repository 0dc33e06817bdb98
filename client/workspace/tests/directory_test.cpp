// The directory tables: hidden rooms, host changes in place, members leaving.
#include <gtest/gtest.h>

#include "client/testing/recording_outside.h"

namespace jov::client {
namespace {

using namespace testing;

// Collects each room's host ID in table order, padded as stored.
std::vector<std::string> roomHosts(const CoreFixture& f) {
    std::vector<std::string> out;
    for (const auto& room : f.core.tables().rooms) out.push_back(room.hostId);
    return out;
}

// Hidden rooms take no row in the view, so one start-up room and two added rooms give three rows.
TEST(Directory, RoomsWithHostZeroAreNeverShownAndGoWhenPassed) {
    CoreFixture f;
    f.openWindow();  // one room: 10011
    auto& d = f.core.directory();
    d.AddRoom("0", "hidden", "a");
    d.AddRoom("   10021", "Zhou", "b");
    d.AddRoom(" 0 ", "hidden", "c");
    d.AddRoom("   10022", "Sun", "d");
    EXPECT_EQ(f.view.rooms.size(), 3u);
    // Removing 10022 removes the hidden rooms met on the way.
    d.RemoveRoom("10022 ");
    // "10022 " with a trailing space still matches "   10022", and " 0 " counts as hidden just as
    // "0" does.
    EXPECT_EQ(roomHosts(f), (std::vector<std::string>{"   10011", "   10021"}));

    d.AddRoom("0", "hidden", "e");
    d.RemoveRoom("99999");  // hosts no room: only hidden rooms go, the view is rebuilt
    EXPECT_EQ(roomHosts(f), (std::vector<std::string>{"   10011", "   10021"}));
    EXPECT_EQ(f.view.rooms.size(), 2u);
}

// The room is found by its old host, "10011" matching "   10011", and keeps its name and its place
// in the table.
TEST(Directory, ChangeRoomHostKeepsTheRowAndNoMatchChangesNothing) {
    CoreFixture f;
    f.openWindow();
    auto& d = f.core.directory();
    d.AddRoom("   10021", "Zhou", "b");
    d.ChangeRoomHost("10011", "   10007", G("李四"));
    EXPECT_EQ(f.view.rooms[0], (RoomRow{G("设计评审"), "   10007", G("李四")}));
    // No room is hosted by 55555, so both hosts stay as they were.
    d.ChangeRoomHost("55555", "1", "x");
    EXPECT_EQ(roomHosts(f), (std::vector<std::string>{"   10007", "   10021"}));
}

// Row 0 of the view is the shown room although it is index 1 in the table, so the request names
// 10021.
TEST(Directory, ApplyingPicksTheRoomShownInTheRowEvenPastHiddenRooms) {
    CoreFixture f;
    f.openWindow();
    f.core.directory().clearRooms();
    f.core.directory().AddRoom("0", "hidden", "never shown");
    f.core.directory().AddRoom("   10021", "Zhou", "shown");
    f.view.roomSelection = 0;
    f.core.pressButton(SkinButton::Apply);
    ASSERT_EQ(f.server.sent.size(), 1u);
    EXPECT_TRUE(f.server.sent[0].starts_with("31/   10021/"));
}

TEST(Directory, MembersLeavingEndPendingInvitationsAndTheLastStopsVideo) {
    CoreFixture f;
    f.openWindow();
    f.becomeHost({{"10007", "李四"}});
    // One endpoint, for 10007 in slot 0, is enough to start the user's own video.
    f.dispatch("87 1/   10007/    192.168.1.7/    6101/ 0/    6109/    7100/    7200");
    ASSERT_TRUE(f.core.session().ownVideoRunning);
    f.engines.take();
    f.view.onlineUserChecks = {2};  // 10009
    f.core.pressButton(SkinButton::Invite);

    f.core.directory().RemoveMember("10009");  // not a member: his invitation ends all the same
    EXPECT_EQ(f.core.sentInvitations().entries()[0].state, InvitationState::Ended);

    // 271 removes 10007, the last other member: speech, screen capture, file transfer and video
    // endpoint are released in that order, and then the user's own transmission stops and all
    // video is released.
    f.dispatch("271/   10007");
    EXPECT_FALSE(f.core.session().ownVideoRunning);
    EXPECT_EQ(f.engines.take(), (std::vector<std::string>{
                                    "speechRemoveEndpoint 10007", "screenCaptureRemovePoint 10007",
                                    "fileTransferRemovePoint 10007", "videoReleaseEndpoint 10007",
                                    "videoStopTransmission 10003", "videoReleaseAll"}));
    // Slot 0 is shown in window 1, so label 1 is emptied.
    EXPECT_EQ(f.view.labels[1], "");
    EXPECT_TRUE(f.core.media().videoWindows().empty());
}

// A member added while the room table is empty is dropped.
TEST(Directory, MemberJoinIsIgnoredWhileTheRoomTableIsEmpty) {
    CoreFixture f;
    f.openWindow();
    f.core.directory().clearRooms();
    f.core.directory().AddMember("10007", "Li");
    EXPECT_TRUE(f.core.tables().members.empty());
}

}  // namespace
}  // namespace jov::client
