// Names from a peer become safe names in the download folder; taken names are never reused.
#include "file_names.h"

#include <gtest/gtest.h>

#include <set>

namespace jov::filexfer {
namespace {

// Plain and non-ASCII names are kept. Names that climb out of the folder are flattened into one
// name. Leading and trailing dots go, and control, direction-override and invalid bytes are
// dropped or replaced. A name left empty becomes "received_file".
TEST(FileNames, HostileNamesBecomeSafeNames) {
    struct Case {
        std::string given;
        std::string saved;
    };
    const Case cases[] = {
        {"report.pdf", "report.pdf"},
        {"会议纪要 2026.docx", "会议纪要 2026.docx"},
        {"../../etc/passwd", "___etc_passwd"},
        {"/etc/shadow", "_etc_shadow"},
        {"..\\..\\Windows\\win.ini", "___Windows_win.ini"},
        {".bashrc", "bashrc"},
        {"  . hidden", "hidden"},
        {"a..b", "a_b"},
        {"x....y", "x__y"},
        {"name\nwith\tcontrols\x7f", "namewithcontrols"},
        {"evil\xE2\x80\xAEgnp.exe", "evilgnp.exe"},  // right-to-left override
        {"bad\xFF\xFEutf8", "bad__utf8"},
        {"trailing dots...", "trailing dots"},
        {"..", "received_file"},
        {"", "received_file"},
        {"\x01\x02", "received_file"},
        {"...", "received_file"},
    };
    // Streams the raw input into any failure, so the failing case is named.
    for (const Case& c : cases) EXPECT_EQ(safeFileName(c.given), c.saved) << c.given;
}

TEST(FileNames, LongNamesAreCutAtACharacterAndKeepTheirExtension) {
    std::string chinese;
    // Each 文 takes three UTF-8 bytes.
    for (int i = 0; i < 100; ++i) chinese += "文";  // 300 bytes
    const std::string saved = safeFileName(chinese + ".txt");
    EXPECT_LE(saved.size(), kMaxSavedNameBytes);
    EXPECT_EQ(saved.substr(saved.size() - 4), ".txt");
    // The extension stays whole, so any cut of the stem must land between three-byte characters.
    EXPECT_EQ((saved.size() - 4) % 3, 0u) << "a character was cut";

    const std::string noExtension = safeFileName(std::string(500, 'a'));
    // Without an extension, the name is simply cut to the limit's length.
    EXPECT_EQ(noExtension, std::string(kMaxSavedNameBytes, 'a'));
}

TEST(FileNames, UniqueNamesNeverReuseATakenName) {
    std::set<std::string> taken;
    const auto isTaken = [&](const std::string& name) { return taken.count(name) > 0; };
    // Asking for the same name again after each pick gets the next free number.
    const std::vector<std::string> expected = {"a.txt", "a (1).txt", "a (2).txt", "a (3).txt"};
    for (const auto& name : expected) {
        const std::string chosen = uniqueFileName("a.txt", isTaken);
        EXPECT_EQ(chosen, name);
        taken.insert(chosen);
    }
    taken = {"README", "README (1)", "archive.tar.gz"};
    // Taken numbers are skipped: "README (1)" exists, so the next is "(2)".
    EXPECT_EQ(uniqueFileName("README", isTaken), "README (2)");
    // The number goes before the last dot only, so a double extension splits as "archive.tar
    // (1).gz".
    EXPECT_EQ(uniqueFileName("archive.tar.gz", isTaken), "archive.tar (1).gz");
}

}  // namespace
}  // namespace jov::filexfer
