// The video panes' menu: where it opens, enlarging into the two large positions in turn,
// resetting, and the engine calls that move the pictures.
#include <gtest/gtest.h>

#include "client/testing/recording_outside.h"
#include "client/workspace/video_panes.h"

namespace jov::client {
namespace {

using namespace testing;

// 10011 (host) in slot 0 -> pane 1, 10007 in slot 2 -> pane 3, 10009 in slot 4 -> pane 5.
const std::string kEndpoints =
    "87 3/   10011/   192.168.1.11/    6100/ 0/    6108/    7100/    7200"
    "/   10007/    192.168.1.7/    6102/ 2/    6110/    7100/    7200"
    "/   10009/    192.168.1.9/    6104/ 4/    6112/    7100/    7200";

// The fixture is a member with two others whose endpoints are dispatched. Draining the engine log
// afterwards leaves each test only its own engine calls.
struct PanesFixture : CoreFixture {
    PanesFixture() {
        openWindow();
        becomeMember({{"10007", "李四"}, {"10009", "张三"}});
        dispatch(kEndpoints);
        engines.take();
    }
    // Selecting first matters: run acts on whichever window is currently selected.
    void enlarge(int window) {
        panes.select(window);
        panes.run(PaneCommand::Enlarge);
    }
    void reset(int window) {
        panes.select(window);
        panes.run(PaneCommand::Reset);
    }
    // The reference points into core's VideoPanes and is valid for as long as the fixture's core
    // lives.
    VideoPanes& panes = core.panes();
};

// The menu is offered over window 0 and over panes 1, 3 and 5, which carry slots 0, 2 and 4 of
// kEndpoints; all other panes refuse it.
TEST(VideoPanes, TheMenuOpensOverThePreviewAndOverPanesThatShowAMember) {
    PanesFixture f;
    for (int window = 0; window < 8; ++window) {
        const bool shown = window == 0 || window == 1 || window == 3 || window == 5;
        EXPECT_EQ(f.panes.offersMenu(window), shown) << window;
    }
}

// The first enlarged pane goes to 11,311 and the second to 301,311, both 276x230. After that,
// further enlargements replace left and right alternately, sending the replaced picture back to
// its small place.
TEST(VideoPanes, EnlargingFillsLeftThenRightThenReplacesThemInTurn) {
    PanesFixture f;
    f.enlarge(3);
    f.enlarge(5);
    EXPECT_EQ(f.engines.take(), (std::vector<std::string>{
                                    "videoSetEndpointWindow 10007 11,311 276x230 shown",
                                    "videoSetEndpointWindow 10009 301,311 276x230 shown",
                                }));
    f.enlarge(3);  // already large: nothing
    EXPECT_TRUE(f.engines.take().empty());

    // With both positions taken, the preview (window 0) takes the left one: 10007 returns to
    // 445,45 at 128x100 and the main window is moved to kLeftLargePane.
    f.enlarge(0);  // the third replaces the left one, which goes back to its small place
    EXPECT_EQ(f.panes.leftPane(), 0);
    EXPECT_EQ(f.panes.previewRect(), kLeftLargePane);
    // Pane 1 holds 10011, so 10011 replaces 10009 on the right, and 10009 goes back to 157,178.
    f.enlarge(1);  // the fourth replaces the right one
    EXPECT_EQ(f.panes.rightPane(), 1);
    EXPECT_EQ(f.engines.take(), (std::vector<std::string>{
                                    "videoSetEndpointWindow 10007 445,45 128x100 shown",
                                    "videoSetMainWindow 11,311 276x230",
                                    "videoSetEndpointWindow 10009 157,178 128x100 shown",
                                    "videoSetEndpointWindow 10011 301,311 276x230 shown",
                                }));
    // The media table's window entry follows the move, so the picture drawing and the engine agree
    // on the place.
    const VideoWindowEntry* entry = f.core.media().videoWindowOf(10011);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->rect, kRightLargePane);
    EXPECT_GE(f.view.repaints, 4);
}

TEST(VideoPanes, ResetMovesOnlyAnEnlargedPaneBack) {
    PanesFixture f;
    // Reset with nothing enlarged sends no engine call; the test then enlarges pane 3 so there is
    // something to reset.
    f.reset(3);  // both positions free
    f.enlarge(3);
    f.engines.take();
    f.reset(5);  // not enlarged
    EXPECT_TRUE(f.engines.take().empty());
    f.reset(3);
    EXPECT_EQ(f.engines.take(),
              (std::vector<std::string>{"videoSetEndpointWindow 10007 445,45 128x100 shown"}));
    // -1 marks the left large position as free, which is why the next enlarge lands there again.
    EXPECT_EQ(f.panes.leftPane(), -1);
    f.enlarge(5);  // the left position is free again
    EXPECT_EQ(f.panes.leftPane(), 5);
}

// Pause only shows a prompt, while SendFile opens the file transfer, but only for a user who is in
// a meeting.
TEST(VideoPanes, PauseAndSendFile) {
    PanesFixture f;
    f.panes.run(PaneCommand::Pause);
    EXPECT_EQ(f.promptTexts(), std::vector<std::string>{"Pause"});
    f.panes.run(PaneCommand::SendFile);
    EXPECT_EQ(f.engines.take(), std::vector<std::string>{"fileTransferShow"});

    CoreFixture alone;
    alone.openWindow();
    alone.core.panes().run(PaneCommand::SendFile);  // in no meeting
    EXPECT_TRUE(alone.engines.take().empty());
}

TEST(VideoPanes, AMembersVideoIsHiddenAndShownAgainWhereItIs) {
    PanesFixture f;
    f.enlarge(3);
    f.engines.take();
    const uint32_t hide = static_cast<uint32_t>(PaneMessage::HideMemberVideo);
    const uint32_t show = static_cast<uint32_t>(PaneMessage::ShowMemberVideo);
    EXPECT_TRUE(VideoPanes::isPaneMessage(hide));
    // The video datagram message is not a pane message, so the window's engine callback drops it
    // before queuing anything.
    EXPECT_FALSE(VideoPanes::isPaneMessage(kVideoDatagramMessage));

    f.panes.onPaneMessage(hide, 10007);
    EXPECT_TRUE(f.core.media().videoWindowOf(10007)->hidden);
    f.panes.onPaneMessage(hide, 10003);  // the user himself: no video of his is wired
    f.panes.onPaneMessage(hide, 99999);  // no member
    // Of the three hide messages, only 10007's produces an engine call, and it keeps 10007's
    // current large place.
    EXPECT_EQ(f.engines.take(),
              (std::vector<std::string>{"videoSetEndpointWindow 10007 11,311 276x230 hidden"}));
    // Enlarging pane 5 puts 10009 on the right, and resetting pane 3 sends the hidden 10007 back
    // to its small place still marked hidden.
    f.enlarge(5);  // a hidden picture moves hidden
    f.reset(3);
    EXPECT_EQ(f.engines.take(), (std::vector<std::string>{
                                    "videoSetEndpointWindow 10009 301,311 276x230 shown",
                                    "videoSetEndpointWindow 10007 445,45 128x100 hidden",
                                }));

    // Show beeps at 800 Hz for 200 ms even for an unknown member, but only 10007's message reaches
    // the engine.
    f.panes.onPaneMessage(show, 99999);  // beeps all the same
    f.panes.onPaneMessage(show, 10007);
    EXPECT_EQ(f.view.beeps, (std::vector<std::pair<int, int>>{{800, 200}, {800, 200}}));
    EXPECT_EQ(f.engines.take(),
              (std::vector<std::string>{"videoSetEndpointWindow 10007 445,45 128x100 shown"}));
    EXPECT_FALSE(f.core.media().videoWindowOf(10007)->hidden);
}

}  // namespace
}  // namespace jov::client
