// Choosing the skin, reading its bitmap names, and finding the skins folder.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "client/workspace/ui/skin_files.h"

namespace jov::client {
namespace {
namespace fs = std::filesystem;

// A configured name is used only when a folder matches it exactly, case included. Otherwise the
// first folder in name order whose name does not start with a dot is chosen, and an empty string
// when there is none. For example, "green" with zen, .git and azure gives azure. "error", which is
// what a missing key reads as, is treated like any other name.
TEST(ChooseSkin, TheConfiguredSkinOrTheFirstVisibleFolder) {
    struct Case {
        const char* name;
        const char* configured;
        std::vector<std::string> folders;
        const char* expected;
    };
    const Case cases[] = {
        {"configured exists", "blue", {"default", "blue"}, "blue"},
        {"configured missing: first in name order", "green", {"zen", ".git", "azure"}, "azure"},
        {"missing key reads error", "error", {"default"}, "default"},
        {"names are exact", "Blue", {"blue"}, "blue"},
        {"hidden folders never chosen by fallback", "x", {".a", ".b"}, ""},
        {"no folders at all", "default", {}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseSkin(c.configured, c.folders), c.expected) << c.name;
    }
}

// Each test gets its own temporary folder named after the random seed and the test name, and the
// folder is removed both before and after the test.
class SkinFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        root =
            fs::temp_directory_path() /
            ("jov_skin_files_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left behind by an earlier run that never reached TearDown.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // Binary mode writes "\r\n" byte for byte, so line-ending handling is tested as written.
    void write(const fs::path& relative, const std::string& text) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << text;
    }

    fs::path root;
};

// The root skinx.ini picks the folder, and only that folder's skin.ini [bmp] is read, so default's
// ground name is ignored. The key left out reads "error" in the fifth field.
TEST_F(SkinFolder, ReadsTheChosenSkinsBitmapNames) {
    write("skinx.ini", "[skin]\r\nskin=blue\r\n");
    write("blue/skin.ini",
          "[bmp]\ngroundbmp=ground.bmp\nbutton=buttons.bmp\nslider1=s1.bmp\nslider2=s2.bmp\n");
    write("default/skin.ini", "[bmp]\ngroundbmp=other.bmp\n");
    const SkinFiles files = readSkinFiles(root);
    EXPECT_EQ(files.skinName, "blue");
    EXPECT_EQ(files.bitmaps,
              (SkinBitmaps{"ground.bmp", "buttons.bmp", "s1.bmp", "s2.bmp", "error"}));
}

// The named folder is missing, so the fallback skips .hidden and takes plain before zebra.
TEST_F(SkinFolder, FallsBackToTheFirstFolderWhenTheNamedSkinIsMissing) {
    write("skinx.ini", "[skin]\nskin=vanished\n");
    write(".hidden/skin.ini", "[bmp]\ngroundbmp=hidden.bmp\n");
    write("plain/skin.ini", "[bmp]\ngroundbmp=plain.bmp\n");
    write("zebra/skin.ini", "[bmp]\ngroundbmp=zebra.bmp\n");
    const SkinFiles files = readSkinFiles(root);
    EXPECT_EQ(files.skinName, "plain");
    EXPECT_EQ(files.bitmaps.ground, "plain.bmp");
}

// With no skinx.ini the configured name reads "error", and the only folder is chosen. Every bitmap
// name then reads "error" because that folder has no skin.ini.
TEST_F(SkinFolder, MissingFilesReadAsError) {
    fs::create_directories(root / "bare");
    const SkinFiles files = readSkinFiles(root);  // no skinx.ini, no skin.ini
    EXPECT_EQ(files.skinName, "bare");
    EXPECT_EQ(files.bitmaps, (SkinBitmaps{"error", "error", "error", "error", "error"}));

    // With no folders left, the skin name is empty.
    fs::remove_all(root / "bare");
    EXPECT_EQ(readSkinFiles(root).skinName, "");
}

// The bytes read from both ini files are converted to UTF-8, both to match the folder on disk and
// for the bitmap names returned.
TEST_F(SkinFolder, GbkNamesBecomeUtf8) {
    write("skinx.ini", "[skin]\nskin=\xC0\xB6\xC9\xAB\n");              // "蓝色" in GBK
    write("蓝色/skin.ini", "[bmp]\ngroundbmp=\xB1\xB3\xBE\xB0.bmp\n");  // "背景.bmp"
    const SkinFiles files = readSkinFiles(root);
    EXPECT_EQ(files.skinName, "蓝色");
    EXPECT_EQ(files.bitmaps.ground, "背景.bmp");
}

// The search order is the program folder's skins, then ../share/jov/skins, then jov/skins under
// each data directory in turn, and no value when none exist. The folders are created lowest
// priority first, so each new one must take over. The call with program / "" shows that a trailing
// separator still reaches the same share folder.
TEST_F(SkinFolder, SkinsFolderBesideTheProgramThenInShareThenInDataDirectories) {
    const fs::path program = root / "prefix" / "bin";
    const std::vector<fs::path> data{root / "data1", root / "data2"};
    fs::create_directories(program);
    EXPECT_FALSE(findSkinsDirectory(program, data).has_value());

    fs::create_directories(root / "data2" / "jov" / "skins");
    EXPECT_EQ(findSkinsDirectory(program, data), root / "data2" / "jov" / "skins");
    fs::create_directories(root / "prefix" / "share" / "jov" / "skins");
    EXPECT_EQ(findSkinsDirectory(program / "", data), root / "prefix" / "share" / "jov" / "skins");
    fs::create_directories(program / "skins");
    EXPECT_EQ(findSkinsDirectory(program, data), program / "skins");
}

}  // namespace
}  // namespace jov::client
