// The message board's files byte by byte: the correspondents list and the message files, their
// cursor, appending, deleting and what malformed data and files become.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/dialogs/file_log.h"
#include "client/dialogs/file_set.h"
#include "client/testing/recording_outside.h"

namespace jov::client {
namespace {

using testing::G;
namespace fs = std::filesystem;

// Each test gets a new private folder from mkdtemp, removed afterwards with everything in it.
// Helpers read and write a file's raw bytes there.
class MessageFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "jov-log-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string bytesOf(const std::string& name) const {
        std::ifstream in(folder / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void writeBytes(const std::string& name, const std::string& bytes) const {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    // A record as the file holds it: each field at its offset, zero-filled behind.
    static std::string record(const MessageRecord& r) {
        // Each record is 250 bytes: the date at 0, the ID at 11, the name at 20, the time at 31
        // and the words at 40, with the words taking up to the last 210 bytes.
        std::string out(250, '\0');
        out.replace(0, r.date.size(), r.date);
        out.replace(11, r.id.size(), r.id);
        out.replace(20, r.name.size(), r.name);
        out.replace(31, r.time.size(), r.time);
        out.replace(40, r.words.size(), r.words);
        return out;
    }
    void add(CFileSet& file, const MessageRecord& r) {
        file.fields = r;
        file.AddNew();
    }

    fs::path folder;
};

// Two appended records sit back to back in file 10007, and the last one added is current. Closing
// resets the fields, and reopening makes record 0 current. Moves stop at the file's ends.
TEST_F(MessageFiles, RecordsAreLaidOutFieldByField) {
    const MessageRecord received{"2024-05-01", "10007", G("      李四"), "12:30:05", G("明天见")};
    const MessageRecord sent{"2024-05-02", "   10003", G("      李四"), "08:00:00", "ok"};
    CFileSet file;
    ASSERT_TRUE(file.Open(folder, 10007));
    add(file, received);
    add(file, sent);
    EXPECT_EQ(bytesOf("10007"), record(received) + record(sent));
    EXPECT_EQ(file.count(), 2u);
    EXPECT_EQ(file.index(), 1u);

    file.Close();
    EXPECT_EQ(file.fields, MessageRecord{});
    ASSERT_TRUE(file.Open(folder, 10007));
    EXPECT_EQ(file.fields, received);  // the first record is current after opening
    file.MoveNext();
    EXPECT_EQ(file.fields, sent);
    file.MoveNext();
    EXPECT_TRUE(file.IsEOF());
    EXPECT_EQ(file.fields, sent);  // at the end nothing more is read
    file.Move(-5);                 // kept within the file
    EXPECT_EQ(file.index(), 0u);
    EXPECT_EQ(file.fields, received);
}

// Each value keeps a closing zero in its slot. The 9-byte ID slot keeps 8 digits. The 11-byte name
// slot keeps "a" and four characters and drops the fifth whole, leaving two zeros. The 210-byte
// text slot keeps 209 bytes.
TEST_F(MessageFiles, FieldsLongerThanTheirSlotAreCutOnAWholeCharacter) {
    CFileSet file;
    ASSERT_TRUE(file.Open(folder, 5));
    // Malformed server data: a 12-byte name and a 300-byte text.
    add(file,
        {"2024-05-01", "123456789012", "a" + G("李四李四李"), "12:30:05", std::string(300, 'x')});
    const std::string bytes = bytesOf("5");
    ASSERT_EQ(bytes.size(), 250u);
    EXPECT_EQ(bytes.substr(11, 9), std::string("12345678") + '\0');
    EXPECT_EQ(bytes.substr(20, 11), "a" + G("李四李四") + '\0' + '\0');
    EXPECT_EQ(bytes.substr(40, 210), std::string(209, 'x') + '\0');
}

// 100 stray bytes after one whole record are not counted as a record. The next append writes at
// offset 250, over them, so the file ends as exactly two records.
TEST_F(MessageFiles, APartialTailIsNeverReadAndTheNextRecordReplacesIt) {
    const MessageRecord one{"2024-05-01", "7", "a", "12:00:00", "one"};
    writeBytes("7", record(one) + std::string(100, 'z'));
    CFileSet file;
    ASSERT_TRUE(file.Open(folder, 7));
    EXPECT_EQ(file.count(), 1u);
    const MessageRecord two{"2024-05-02", "7", "a", "13:00:00", "two"};
    add(file, two);
    EXPECT_EQ(bytesOf("7"), record(one) + record(two));
}

// Delete fails on an empty file. Deleting the only record leaves the file present but empty.
// Deleting the middle record closes the gap and makes record 0 current.
TEST_F(MessageFiles, DeletingTheOnlyTheMiddleAndEveryRecord) {
    const auto message = [](const char* words) {
        return MessageRecord{"2024-05-01", "9", "n", "12:00:00", words};
    };
    CFileSet file;
    ASSERT_TRUE(file.Open(folder, 9));
    EXPECT_FALSE(file.Delete());  // nothing to delete
    add(file, message("only"));
    EXPECT_TRUE(file.Delete());
    EXPECT_EQ(bytesOf("9"), "");
    EXPECT_TRUE(fs::exists(folder / "9"));

    for (const char* words : {"a", "b", "c"}) add(file, message(words));
    file.MoveFirst();
    file.Move(1);
    EXPECT_TRUE(file.Delete());
    EXPECT_EQ(bytesOf("9"), record(message("a")) + record(message("c")));
    EXPECT_EQ(file.index(), 0u);  // the first record is current again
    EXPECT_EQ(file.fields.words, "a");

    while (file.count() > 0) {
        file.MoveFirst();
        ASSERT_TRUE(file.Delete());
    }
    EXPECT_EQ(bytesOf("9"), "");
}

// Numbers 0 and -12 open nothing and create no file. Appending to a file that is not open writes
// nothing.
TEST_F(MessageFiles, ANumberBelowOneNamesNoFile) {
    CFileSet file;
    EXPECT_FALSE(file.Open(folder, 0));
    EXPECT_FALSE(file.Open(folder, -12));
    EXPECT_TRUE(fs::is_empty(folder));
    add(file, {"2024-05-01", "0", "n", "12:00:00", "lost"});  // storing does nothing
    EXPECT_TRUE(fs::is_empty(folder));
}

// AddUnique fails while the list is closed, for number 0 and for a number already listed, which
// keeps its first nickname. Each entry is 16 bytes: a 4-byte number, then up to 11 nickname bytes,
// zero-filled.
TEST_F(MessageFiles, CorrespondentsAreListedOnceWithTheFirstNickname) {
    CFilelog list;
    EXPECT_FALSE(list.AddUnique(10007, "closed"));  // nothing while closed
    ASSERT_TRUE(list.Open(folder));
    EXPECT_TRUE(list.AddUnique(10007, G("李四")));
    EXPECT_TRUE(list.AddUnique(99999999, "abcdefghijklmn"));  // cut to 11 bytes
    EXPECT_FALSE(list.AddUnique(0, "nobody"));                // no user's number
    EXPECT_FALSE(list.AddUnique(10007, G("别名")));
    EXPECT_EQ(list.count(), 2u);
    // The expected bytes: the number's four bytes at offset 0 and the nickname from offset 4, with
    // zeros after it.
    std::string first(16, '\0');
    first.replace(0, 4, std::string("\x17\x27\x00\x00", 4));
    first.replace(4, 4, G("李四"));
    std::string second(16, '\0');
    second.replace(0, 4, std::string("\xff\xe0\xf5\x05", 4));
    second.replace(4, 11, "abcdefghijk");
    EXPECT_EQ(bytesOf("wordslist"), first + second);

    list.Close();
    // After reopening, the first entry is current and MoveNext reaches the second.
    ASSERT_TRUE(list.Open(folder));
    EXPECT_EQ(list.userNumber(), 10007);
    EXPECT_EQ(list.nickname(), G("李四"));
    list.MoveNext();
    EXPECT_EQ(list.userNumber(), 99999999);
}

}  // namespace
}  // namespace jov::client
