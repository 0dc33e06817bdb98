// Wiring members from the endpoint list: slots, sockets, windows, labels, once per member.
#include <gtest/gtest.h>

#include "client/testing/recording_outside.h"

namespace jov::client {
namespace {

using namespace testing;

// Endpoint fields in order: ID, IP, video port, slot, speech port, file transfer port, screen
// capture port.
const std::string kHostSlot0 = "/   10011/   192.168.1.11/    6100/ 0/    6108/    7100/    7200";
const std::string kLiSlot2 = "/   10007/    192.168.1.7/   40102/ 2/   40110/    7100/    7200";

// Slot 0 takes video socket 0 and speech socket 8, while slot 2 takes sockets 2 and 10. Windows
// sit at x 157 for slot 0 and x 445 for slot 2, and each member's label goes to slot + 1. Own
// transmission starts once, after both members are wired.
TEST(MediaWiring, MemberInSlot2AppearsInWindow3OnSockets2And10) {
    CoreFixture f;
    f.openWindow();
    f.becomeMember({{"10007", "李四"}});
    f.dispatch("87 2" + kHostSlot0 + kLiSlot2);
    const std::string zhao = G("      赵六");
    const std::string li = G("      李四");
    EXPECT_EQ(f.engines.take(),
              (std::vector<std::string>{
                  "fileTransferAddPoint 10011 192.168.1.11:7100 " + zhao,
                  "screenCaptureAddPoint 10011 192.168.1.11:7200 " + zhao + " 157,45",
                  "videoAddEndpoint 10011 socket 0 192.168.1.11:6100 157,45 128x100",
                  "speechAddEndpoint 10011 192.168.1.11:6108 socket 8",
                  "fileTransferAddPoint 10007 192.168.1.7:7100 " + li,
                  "screenCaptureAddPoint 10007 192.168.1.7:7200 " + li + " 445,45",
                  "videoAddEndpoint 10007 socket 2 192.168.1.7:40102 445,45 128x100",
                  "speechAddEndpoint 10007 192.168.1.7:40110 socket 10",
                  "videoStartTransmission 10003",
              }));
    EXPECT_EQ(f.view.labels[1], zhao);
    EXPECT_EQ(f.view.labels[3], li);
    EXPECT_EQ(f.core.media().memberOnSocket(2), 10007u);
    // The member record takes the IP without padding, both ports and the slot from the endpoint.
    const MeetingMember* member = f.core.directory().findMember("10007");
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->ip, "192.168.1.7");
    EXPECT_EQ(member->videoPort, 40102);
    EXPECT_EQ(member->speechPort, 40110);
    EXPECT_EQ(member->slot, 2);
    // There is one video window per wired member, in wiring order.
    ASSERT_EQ(f.core.media().videoWindows().size(), 2u);
    EXPECT_EQ(f.core.media().videoWindows()[1].rect, (VideoRect{445, 45, 128, 100}));
}

// After the first wiring the engine calls are drained, so the checks below see only calls made by
// the repeated, unknown-member and slot-9 entries, which should be none.
TEST(MediaWiring, EachMemberIsWiredOnceAndUnknownEntriesAreSkipped) {
    CoreFixture f;
    f.openWindow();
    f.becomeMember({{"10007", "李四"}, {"1000", "Short"}});
    f.dispatch("87 1" + kLiSlot2);
    f.engines.take();
    f.dispatch("87 1" + kLiSlot2);  // again
    f.dispatch(
        "87 1/   10099/    192.168.1.9/    6101/ 3/    6109/    7100/    7200");  // no member
    f.dispatch(
        "87 1/    1000/    192.168.1.8/    6101/ 9/    6109/    7100/    7200");  // no slot 9
    EXPECT_TRUE(f.engines.take().empty());
    // An ID that is the start of a wired one is still wired.
    f.dispatch("87 1/    1000/    192.168.1.8/    6101/ 4/    6109/    7100/    7200");
    // Wired IDs are kept without padding, in the order they were wired.
    EXPECT_EQ(f.core.media().wiredIds(), (std::vector<std::string>{"10007", "1000"}));
}

// Leaving releases each other member's video endpoint exactly once and ends with videoReleaseAll;
// the wired list is emptied so that a later meeting can wire the same member again.
TEST(MediaWiring, ClearingTheMeetingReleasesEveryoneButTheUser) {
    CoreFixture f;
    f.openWindow();
    f.becomeMember({{"10007", "李四"}});
    f.dispatch("87 2" + kHostSlot0 + kLiSlot2);
    f.engines.take();
    f.core.pressButton(SkinButton::LeaveMeeting);
    const auto calls = f.engines.take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "videoReleaseEndpoint 10011"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "videoReleaseEndpoint 10007"), 1);
    EXPECT_EQ(calls.back(), "videoReleaseAll");
    EXPECT_TRUE(f.core.media().wiredIds().empty());
    EXPECT_FALSE(f.core.session().ownVideoRunning);
    // A new meeting wires the same member again.
    f.becomeMember({{"10007", "李四"}});
    f.dispatch("87 1" + kLiSlot2);
    EXPECT_EQ(f.core.media().wiredIds(), (std::vector<std::string>{"10007"}));
}

}  // namespace
}  // namespace jov::client

namespace jov::client {
namespace {

using namespace testing;

// The member list 24 holds only the user, so 10007 is released with four calls in this order,
// while 10011 stays wired.
TEST(MediaWiring, AMemberTableReplacedByTheServerReleasesWhoIsNoLongerInIt) {
    CoreFixture f;
    f.openWindow();
    f.becomeMember({{"10007", "李四"}});
    f.dispatch("87 2" + kHostSlot0 + kLiSlot2);
    f.engines.take();
    f.dispatch("24 1/   10003/    王小明");  // 10007 is gone from the list
    EXPECT_EQ(
        f.engines.take(),
        (std::vector<std::string>{"speechRemoveEndpoint 10007", "screenCaptureRemovePoint 10007",
                                  "fileTransferRemovePoint 10007", "videoReleaseEndpoint 10007"}));
    EXPECT_EQ(f.core.media().wiredIds(), (std::vector<std::string>{"10011"}));

    // An ID with trailing spaces names no member: nobody is forgotten or released.
    f.dispatch("271/ 10011  ");
    EXPECT_TRUE(f.engines.take().empty());
    EXPECT_EQ(f.core.media().wiredIds(), (std::vector<std::string>{"10011"}));
    f.dispatch("87 1" + kHostSlot0);  // and he is not wired twice
    EXPECT_TRUE(f.engines.take().empty());
}

// The driver count is set before openWindow; the stored frame rate changes either way, but the
// video engine is called only when a camera driver exists.
TEST(MediaWiring, AChangedFrameRateReachesTheVideoEngineOnlyWhenACameraRuns) {
    struct Case {
        const char* name;
        int drivers;
        std::vector<std::string> calls;
    };
    const Case kCases[] = {
        {"camera running", 1, {"videoSetBaseFrames 12"}},
        {"no camera", 0, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CoreFixture f;
        f.engines.drivers = c.drivers;
        f.openWindow();
        // Drains the calls made at start-up so that only the call from changeFrameRate is
        // compared.
        f.engines.take();
        EXPECT_EQ(f.core.media().frameRate(), kStartFrameRate);
        f.core.media().changeFrameRate(12);
        EXPECT_EQ(f.core.media().frameRate(), 12);
        EXPECT_EQ(f.engines.take(), c.calls);
    }
}

}  // namespace
}  // namespace jov::client
