// The start log: its line format, lines appended oldest first across runs, and a log that
// cannot be created.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/dialogs/start_log.h"
#include "client/testing/recording_outside.h"

namespace jov::client {
namespace {

std::tm at(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class StartLogFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/jov-start-log-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST(StartLogLine, ZeroPaddedFieldsSeparatedByColons) {
    EXPECT_EQ(startLogLine(at(2003, 3, 5, 9, 7, 2)), "today is 2003:03:05:09:07:02\r\n");
    EXPECT_EQ(startLogLine(at(2024, 12, 31, 23, 59, 59)), "today is 2024:12:31:23:59:59\r\n");
}

TEST_F(StartLogFolder, EachStartAppendsOneLineOldestFirst) {
    const auto file = folder / kStartLogFileName;
    {
        std::ofstream earlier(file, std::ios::binary);
        earlier << "today is 2003:03:04:08:00:00\r\n";
    }
    for (int run = 0; run < 2; ++run) {
        StartLog log;  // one per run, kept open until the run ends
        testing::ScriptedPrompts prompts;
        writeStartLine(log, file, at(2003, 3, 5, 9, 7, 2 + run), prompts);
        EXPECT_TRUE(log.isOpen());
        EXPECT_TRUE(prompts.shown.empty());
    }
    EXPECT_EQ(contents(file),
              "today is 2003:03:04:08:00:00\r\n"
              "today is 2003:03:05:09:07:02\r\n"
              "today is 2003:03:05:09:07:03\r\n");
}

TEST_F(StartLogFolder, ALogThatCannotBeCreatedIsReportedOnceAndTheRunGoesOn) {
    // A folder in the log's place can be neither opened nor created as a file, for any user.
    const auto file = folder / kStartLogFileName;
    std::filesystem::create_directory(file);

    StartLog log;
    testing::ScriptedPrompts prompts;
    writeStartLine(log, file, at(2003, 3, 5, 9, 7, 2), prompts);
    EXPECT_FALSE(log.isOpen());
    EXPECT_FALSE(log.appendStart(at(2003, 3, 5, 9, 7, 2)));
    EXPECT_EQ(prompts.texts(), std::vector<std::string>{testing::G("创建日志文件失败")});
    EXPECT_EQ(prompts.shown.at(0).caption, "");  // the application's name
}

}  // namespace
}  // namespace jov::client
