// The hand-over of pictures from engine threads: the newest picture per place, one wake per
// batch, rows packed whatever the engine's stride, and a bound on what waits.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "client/link/picture_hand_over.h"

namespace jov::client::link {
namespace {

// A width x height picture with a padded stride whose every pixel carries `value`.
struct Drawn {
    // The stride is width * 3 + 5, so every row ends in 5 padding bytes of 0xEE. For width 4 the
    // stride is 17: 12 pixel bytes, then 5 padding bytes. Only the first width * 3 bytes of each
    // row get `value`, so padding that leaks into a packed copy shows up as 0xEE.
    Drawn(int32_t width, int32_t height, uint8_t value)
        : bytes(static_cast<size_t>((width * 3 + 5) * height), 0xEE),
          picture{bytes.data(), width, height, width * 3 + 5} {
        for (int32_t r = 0; r < height; ++r) {
            std::fill_n(bytes.begin() + r * picture.stride, width * 3, value);
        }
    }
    // `bytes` is declared before `picture` because members are built in declaration order, and
    // `picture` is built from bytes.data().
    std::vector<uint8_t> bytes;
    JovPicture picture;
};

TEST(PictureHandOver, TheShellGetsTheNewestPicturePerPlaceAndIsWokenOncePerBatch) {
    std::atomic<int> wakes = 0;
    PictureHandOver handOver([&] { ++wakes; });
    // `first` and `second` share place (13, 45), and `other` goes to 157. The third draw therefore
    // replaces the first, which counts once in replaced(). The shell is woken only once because
    // nothing has been taken in between.
    const Drawn first(4, 2, 1), second(4, 2, 2), other(2, 3, 9);
    jovWindowDraw(handOver.window(), &first.picture, 13, 45, 128, 100);
    jovWindowDraw(handOver.window(), &other.picture, 157, 45, 128, 100);
    jovWindowDraw(handOver.window(), &second.picture, 13, 45, 128, 100);
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(handOver.replaced(), 1u);

    // The test expects the place drawn to first to come first, even though its picture was
    // replaced later.
    const auto pictures = handOver.take();
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].place, (VideoRect{13, 45, 128, 100}));
    // 4 * 2 * 3 = 24 bytes, all of value 2: the padding is gone and `second` has replaced `first`.
    EXPECT_EQ(pictures[0].bgr, std::vector<uint8_t>(4 * 2 * 3, 2));  // packed, the newest
    EXPECT_EQ(pictures[1].width, 2);
    EXPECT_EQ(pictures[1].height, 3);
    EXPECT_TRUE(handOver.take().empty());

    jovWindowDraw(handOver.window(), &first.picture, 13, 45, 128, 100);
    EXPECT_EQ(wakes, 2);  // taken: the next picture wakes the shell again
}

TEST(PictureHandOver, WhatWaitsIsBoundedAndNonsenseIsDropped) {
    PictureHandOver handOver([] {});
    const Drawn picture(2, 2, 7);
    // One hundred distinct places, more than the test allows to wait.
    for (int32_t place = 0; place < 100; ++place) {
        jovWindowDraw(handOver.window(), &picture.picture, place, 0, 10, 10);
    }
    JovPicture broken = picture.picture;
    // The stride 1 is shorter than a row of 2 * 3 = 6 bytes. The test expects this draw, and the
    // null picture after it, to add no place.
    broken.stride = 1;  // shorter than a row
    jovWindowDraw(handOver.window(), &broken, 500, 0, 10, 10);
    jovWindowDraw(handOver.window(), nullptr, 501, 0, 10, 10);
    EXPECT_EQ(handOver.take().size(), PictureHandOver::kPlaceLimit);
}

TEST(PictureHandOver, EnginesDrawFromManyThreadsWhileTheShellTakes) {
    std::atomic<int> wakes = 0;
    PictureHandOver handOver([&] { ++wakes; });
    std::atomic<bool> done = false;
    std::vector<std::thread> engines;
    for (int32_t member = 0; member < 4; ++member) {
        engines.emplace_back([&, member] {
            for (int i = 0; i < 2000; ++i) {
                // The buffer is destroyed at the end of each iteration, so the later size checks
                // depend on the draw having copied the pixels before it returned.
                const Drawn picture(8, 8, static_cast<uint8_t>(i));
                jovWindowDraw(handOver.window(), &picture.picture, member * 144, 45, 128, 100);
            }
        });
    }
    size_t taken = 0;
    std::thread shell([&] {
        while (!done) {
            for (const auto& p : handOver.take()) {
                ++taken;
                EXPECT_EQ(p.bgr.size(), 8u * 8 * 3);
            }
        }
    });
    for (auto& engine : engines) engine.join();
    done = true;
    shell.join();
    taken += handOver.take().size();
    // Every one of the 8000 draws is either taken or counted as replaced. Each wake must be
    // followed by at least one taken picture.
    EXPECT_EQ(taken + handOver.replaced(), 4u * 2000);
    EXPECT_LE(static_cast<size_t>(wakes), taken);
}

}  // namespace
}  // namespace jov::client::link
