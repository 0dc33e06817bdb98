// Recording file names: date and time, parts and copies, and no file overwritten.
#include <gtest/gtest.h>

#include <fstream>

#include "file_names.h"
#include "recorded_file.h"

namespace {

using namespace jov::wvrecord;

TEST(FileNames, DateTimePartAndCopy) {
    std::tm time{};
    // tm_year counts from 1900 and tm_mon from zero, and the expected stem shows the year and
    // month these give. The time is written with hyphens.
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 4;
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 3;
    const std::string stem = recordingStem(time);
    EXPECT_EQ(stem, "会议 2026-12-04 09-05-03");
    struct Case {
        int part, copy;
        std::string name;
    };
    // Part 1 and copy 1 add nothing. A later part adds its label, and a copy above 1 adds " (n)"
    // after that.
    const Case cases[] = {
        {1, 1, stem + ".mkv"},
        {2, 1, stem + " 第2段.mkv"},
        {1, 3, stem + " (3).mkv"},
        {12, 2, stem + " 第12段 (2).mkv"},
    };
    for (const auto& c : cases) EXPECT_EQ(recordingFileName(stem, c.part, c.copy), c.name);
}

TEST(FileNames, AnExistingFileIsNeverTakenOver) {
    jov::wvrecord::testing::TemporaryFolder folder;
    const auto existing = folder.path() / "会议 x.mkv";
    std::ofstream(existing) << "kept";
    // The existing file holds the copy 1 name, so the first new file is copy 2. The next call
    // finds that name taken too and makes copy 3.
    const auto created = createPartFile(folder.path(), "会议 x", 1);
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->filename(), "会议 x (2).mkv");
    EXPECT_EQ(createPartFile(folder.path(), "会议 x", 1)->filename(), "会议 x (3).mkv");
    std::ifstream in(existing);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "kept");
    // A missing folder is not created here; the call returns nothing.
    EXPECT_EQ(createPartFile(folder.path() / "missing", "会议 x", 1), std::nullopt);
}

}  // namespace
