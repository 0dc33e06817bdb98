// The log of the libraries: standard error by default, the host's handler once set (and no
// more once replaced), whole lines from many threads, lines cut to their limit.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/log.h"
#include "platform/log/tests/collected_lines.h"

namespace jov::logging {
namespace {

using testing::CollectedLines;
using testing::CollectingHandler;

// Restores standard error whatever a test did.
struct LogTest : ::testing::Test {
    // Runs after every test, so a handler pointing at a test's local object is never left set for
    // the next test.
    ~LogTest() override { setHandler(nullptr, nullptr); }
};

// With no handler set, each line reaches standard error with exactly one newline added, whether it
// came through write or writef.
TEST_F(LogTest, LinesGoToStandardErrorByDefault) {
    ::testing::internal::CaptureStderr();
    write(Level::error, "wvspeech: cannot open the speaker: no such device");
    writef(Level::warning, "camera: JOV_CAMERA=\"%s\" is not a camera setting; no camera", "x");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "wvspeech: cannot open the speaker: no such device\n"
              "camera: JOV_CAMERA=\"x\" is not a camera setting; no camera\n");
}

// The levels arrive as the enum's numbers: error 0, info 2, warning 1. An empty line still reaches
// the handler, and nothing goes to standard error while a handler is set.
TEST_F(LogTest, TheHandlerReceivesLinesWithTheirLevelAndContext) {
    CollectingHandler collected;
    ::testing::internal::CaptureStderr();
    write(Level::error, "one");
    writef(Level::info, "%s %d", "two", 2);
    write(Level::warning, "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    const auto lines = collected.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, 0);
    EXPECT_EQ(lines[0].text, "one");
    EXPECT_EQ(lines[1].level, 2);
    EXPECT_EQ(lines[1].text, "two 2");
    EXPECT_EQ(lines[2].level, 1);
    EXPECT_EQ(lines[2].text, "");
}

TEST_F(LogTest, ANullHandlerGoesBackToStandardError) {
    // A plain CollectedLines, so the handler is set and cleared by hand within the test.
    CollectedLines collected;
    setHandler(&CollectedLines::handle, &collected);
    setHandler(nullptr, nullptr);
    ::testing::internal::CaptureStderr();
    write(Level::error, "back");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "back\n");
    EXPECT_EQ(collected.count(), 0u);
}

// 5000 bytes become kMaxLineBytes, 1000. write cuts with std::min, while writef's vsnprintf fills
// a buffer of 1001 bytes: 1000 characters and the terminator.
TEST_F(LogTest, LongLinesAreCutNotLost) {
    CollectingHandler collected;
    write(Level::info, std::string(5000, 'a'));
    writef(Level::info, "%s", std::string(5000, 'b').c_str());
    const auto lines = collected.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, std::string(kMaxLineBytes, 'a'));
    EXPECT_EQ(lines[1].text, std::string(kMaxLineBytes, 'b'));
}

// setHandler takes the same lock that write holds around each handler call, so once it returns no
// call into the first collector is still running. Its count read right after must therefore never
// grow.
TEST_F(LogTest, AReplacedHandlerIsNotCalledOnceTheReplacementReturns) {
    CollectedLines first, second;
    setHandler(&CollectedLines::handle, &first);
    std::atomic<bool> done{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // Four threads log without pause until done, so the replacement happens while lines are
        // being written.
        writers.emplace_back([&done, t] {
            while (!done) writef(Level::info, "thread %d line", t);
        });
    }
    while (first.count() < 100) std::this_thread::yield();
    setHandler(&CollectedLines::handle, &second);
    const size_t frozen = first.count();
    while (second.count() < 100) std::this_thread::yield();
    done = true;
    // Joined before the checks, so no writer can still add a line.
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(first.count(), frozen);
    for (const auto& line : second.lines()) {
        // Every line arrives whole, from its start to its end.
        ASSERT_TRUE(line.text.starts_with("thread ") && line.text.ends_with(" line")) << line.text;
    }
}

TEST_F(LogTest, AThrowingHandlerDoesNotEndTheProcess) {
    // write catches what the handler throws and drops that line; reaching SUCCEED is the test.
    setHandler([](void*, int, const char*) { throw std::runtime_error("host bug"); }, nullptr);
    write(Level::error, "still here");
    SUCCEED();
}

// logCurrentException rethrows the exception being handled: a std::exception gives its what(), any
// other value the fixed text.
TEST_F(LogTest, TheExceptionBeingHandledIsLoggedWithWhereItHappened) {
    CollectingHandler collected;
    try {
        throw std::runtime_error("the device went away");
    } catch (...) {
        logCurrentException("camera: capture");
    }
    try {
        throw 7;
    } catch (...) {
        logCurrentException("camera: capture");
    }
    const auto lines = collected.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, 0);
    EXPECT_EQ(lines[0].text, "camera: capture failed: the device went away");
    EXPECT_EQ(lines[1].text, "camera: capture failed: an unknown exception");
}

}  // namespace
}  // namespace jov::logging
