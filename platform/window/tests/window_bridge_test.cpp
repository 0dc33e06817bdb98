// The bridge's null-safety and the recording double that engine tests rely on.
#include <array>
#include <thread>

#include <gtest/gtest.h>

#include "platform/window/testing/recording_window.h"

namespace jov::testing {
namespace {

// Passes if nothing crashes; there is no effect to assert.
TEST(WindowBridge, NullWindowAndMissingCallbacksDoNothing) {
    JovPicture picture{nullptr, 0, 0, 0};
    jovWindowDraw(nullptr, &picture, 0, 0, 1, 1);
    jovWindowPost(nullptr, 2031, 0, 0);
    // Value-initialised, so both callbacks are null and the helpers skip the call.
    JovWindow empty{};
    jovWindowDraw(&empty, &picture, 0, 0, 1, 1);
    jovWindowPost(&empty, 1524, 3, 10003);
}

TEST(WindowBridge, RecordsDrawsWithPackedPixelsAndPosts) {
    RecordingWindow window;
    // A 2x2 picture with 8-byte rows (2 bytes of padding each).
    const std::array<uint8_t, 16> pixels{1, 2, 3, 4,  5,  6,  0xEE, 0xEE,
                                         7, 8, 9, 10, 11, 12, 0xEE, 0xEE};
    // Stride 8 against width 2 leaves 6 pixel bytes per row. The 0xEE padding must not appear in
    // the record, which holds 2 rows of 6 bytes, 12 in all.
    JovPicture picture{pixels.data(), 2, 2, 8};
    jovWindowDraw(window.handle(), &picture, 10, 20, 128, 100);
    jovWindowPost(window.handle(), 1524, 7, 10003);

    auto draws = window.draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].x, 10);
    EXPECT_EQ(draws[0].height, 100);
    EXPECT_EQ(draws[0].pixels, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    auto posts = window.posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].message, 1524u);
    EXPECT_EQ(posts[0].wparam, 7u);
    EXPECT_EQ(posts[0].lparam, 10003);
}

TEST(WindowBridge, WaitForWakesOnACallFromAnotherThread) {
    RecordingWindow window;
    std::thread poster([&] { jovWindowPost(window.handle(), 2031, 0, 0); });
    // The five-second limit is only a ceiling; waitFor returns as soon as the post from the other
    // thread wakes it.
    EXPECT_TRUE(window.waitFor([](const RecordingWindow& w) { return w.postCount() == 1; },
                               std::chrono::seconds(5)));
    // Joined before the second wait, so the count is settled at one.
    poster.join();
    // No second post ever comes, so the 20 ms wait times out and the final check returns false.
    EXPECT_FALSE(window.waitFor([](const RecordingWindow& w) { return w.postCount() == 2; },
                                std::chrono::milliseconds(20)));
}

}  // namespace
}  // namespace jov::testing
