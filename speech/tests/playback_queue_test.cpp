// A member's playback queue under scripted arrivals and takes: a queue left deeper than it needs
// drains back to its floor after about a second, and only then.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "speech/playback_queue.h"

namespace jov::speech {
namespace {

std::string repeat(const std::string& events, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += events;
    return all;
}

std::vector<int16_t> numbers(int16_t first, int16_t last) {
    std::vector<int16_t> all;
    for (int16_t n = first; n <= last; ++n) all.push_back(n);
    return all;
}

std::vector<int16_t> operator+(std::vector<int16_t> a, const std::vector<int16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Case {
    const char* name;
    // 'a': the next block (numbered from 1) arrives; 't': the speaker takes one;
    // 'c': the speaker closes and opens again.
    std::string events;
    std::vector<int16_t> neverPlayed;  // not counting the blocks still queued at the end
    size_t drained;
    size_t queuedAtEnd;
};

TEST(PlaybackQueue, StaysDeeperThanItsFloorForASecondAtMostThenDropsTheSurplus) {
    const std::string lateBurst = repeat("at", 5) + "t" + "aat";  // block 6 late: dry once
    const Case cases[] = {
        {"steady, one in and one out", repeat("at", 80), {}, 0, 0},
        {"a late burst leaves one block more, dropped at the 25th take that found it",
         lateBurst + repeat("at", 40),
         {30},
         1,
         0},
        {"jitter that uses the extra block every 20 takes keeps it",
         lateBurst + repeat(repeat("at", 19) + "ta", 4),
         {},
         0,
         1},
        {"three late blocks: all three dropped at once",
         repeat("at", 5) + "ttt" + "aaaat" + repeat("at", 40), numbers(30, 32), 3, 0},
        {"a backlog emptied without arrivals is played whole",
         repeat("a", 25) + repeat("t", 30),
         {},
         0,
         0},
        {"a full queue while blocks keep coming falls back to one block",
         repeat("a", 25) + repeat("at", 40), numbers(1, 1) + numbers(26, 49), 24, 0},
        {"a speaker that takes two buffers at a time", repeat("aatt", 40), {}, 0, 0},
        {"closing starts the count again",
         lateBurst + repeat("at", 20) + "c" + "aat" + repeat("at", 20), numbers(27, 27), 0, 1},
    };
    for (const Case& c : cases) {
        PlaybackQueue queue;
        queue.open();
        int16_t next = 1;
        std::vector<int16_t> played;
        for (char event : c.events) {
            if (event == 'a') {
                queue.append(AudioBlock(320, next++));
            } else if (event == 't') {
                if (auto block = queue.takeOldest()) played.push_back(block->front());
            } else {
                queue.close();
                queue.open();
            }
        }
        // Played in order, each once; what is missing was dropped.
        std::vector<int16_t> missing;
        int16_t expected = 1;
        for (int16_t block : played) {
            ASSERT_GE(block, expected) << c.name;
            while (expected < block) missing.push_back(expected++);
            ++expected;
        }
        const auto queued = static_cast<int16_t>(queue.size());
        while (expected < next - queued) missing.push_back(expected++);
        EXPECT_EQ(missing, c.neverPlayed) << c.name;
        EXPECT_EQ(queue.drained(), c.drained) << c.name;
        EXPECT_EQ(queue.size(), c.queuedAtEnd) << c.name;
    }
}

}  // namespace
}  // namespace jov::speech
