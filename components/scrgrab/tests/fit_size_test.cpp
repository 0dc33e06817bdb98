// Scale-to-fit: the sending size of a screen and a picture's place in a viewer's window.
#include <gtest/gtest.h>

#include "fit_size.h"

namespace {

using namespace jov::scrgrab;

// Each case gives the expected sent size, or nullopt where sendingSize refuses the screen. Odd
// sides drop to even: 1023x767 becomes 1022x766. A screen too large for 1920x1080 shrinks by its
// tighter side. For 2560x1600 that is the height: 2560*1080/1600 = 1728. For 3440x1440 it is the
// width: 1440*1920/3440 ≈ 803.7, which is sent as 802.
TEST(FitSize, ScreensAreSentAtMostFullHdKeepingTheirAspectWithEvenSides) {
    struct Case {
        Size screen;
        std::optional<Size> sent;
    };
    const Case cases[] = {
        {{1280, 720}, Size{1280, 720}},   {{1920, 1080}, Size{1920, 1080}},
        {{2560, 1440}, Size{1920, 1080}}, {{3840, 2160}, Size{1920, 1080}},
        {{2560, 1600}, Size{1728, 1080}}, {{3440, 1440}, Size{1920, 802}},
        {{1366, 768}, Size{1366, 768}},   {{1023, 767}, Size{1022, 766}},
        {{1080, 1920}, Size{606, 1080}},  {{5120, 1440}, Size{1920, 540}},
        {{15, 600}, std::nullopt},        {{0, 0}, std::nullopt},
        {{30000, 16}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.width << "x" << c.screen.height);
        const auto sent = sendingSize(c.screen);
        ASSERT_EQ(sent.has_value(), c.sent.has_value());
        if (!sent) continue;
        EXPECT_EQ(*sent, *c.sent);
        // These bounds hold for every accepted case, whatever the table says.
        EXPECT_LE(sent->width, 1920);
        EXPECT_LE(sent->height, 1080);
    }
}

// The picture is scaled up or down until one side fills the area, then centred along the other
// side. 1280x720 in 640x480 halves to 640x360, placed (480-360)/2 = 60 down. An empty area or
// picture gives an empty rectangle at the origin.
TEST(FitSize, APictureFillsItsWindowOneWayAndIsCentredTheOther) {
    struct Case {
        Size picture, area;
        Rect placed;
    };
    const Case cases[] = {
        {{1280, 720}, {1280, 720}, {0, 0, 1280, 720}},
        {{1280, 720}, {640, 480}, {0, 60, 640, 360}},
        {{1280, 720}, {1000, 360}, {180, 0, 640, 360}},
        {{640, 360}, {1920, 1080}, {0, 0, 1920, 1080}},
        {{1920, 1080}, {1, 1}, {0, 0, 1, 1}},
        {{1920, 1080}, {0, 500}, {0, 0, 0, 0}},
        {{0, 0}, {500, 500}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width << "x" << c.picture.height << " in "
                                        << c.area.width << "x" << c.area.height);
        EXPECT_EQ(fitInside(c.picture, c.area), c.placed);
    }
}

}  // namespace
