// Accounts, password hashes and stored messages in SQLite, and the rules for what an
// administrator may enter.
#include "server/account_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "platform/text/gbk.h"
#include "server/account_rules.h"
#include "server/password_hash.h"

namespace jov::server {
namespace {

// Creates a unique directory from the mkdtemp pattern, with the X's replaced. The destructor
// removes it and everything in it, so each test's database file is gone when the test ends.
struct TempDir {
    TempDir() {
        char pattern[] = "/tmp/jov-store-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string path;
};

// Builds a stored message with its first field 0 and a fixed name and date. Only the sender, the
// time and the text vary, and the time is what findMessage and takeMessage look messages up by.
StoredMessageRecord message(UserId sender, const char* time, const char* text) {
    return {0, sender, "Zhang", "2024-05-01", time, text};
}

TEST(AccountStore, KeepsAccountsAndMessagesAcrossReopeningInAPrivateFile) {
    // The account below needs a real hash, so the test stops here if hashing cannot be started.
    ASSERT_TRUE(startPasswordHashing());
    TempDir dir;
    const std::string path = dir.path + "/server.db";
    // The name is kept in GBK, so comparing it after reopening checks that the stored bytes come
    // back unchanged.
    const std::string name = text::utf8ToGbk("张伟");
    {
        // The store lives in a block so it is destroyed, and the database closed, before the file
        // mode is checked and the file reopened.
        AccountStore store(path);
        ASSERT_TRUE(store.addAccount({10001, name, hashPassword("secret", HashCost::Fast)}));
        // A second account with an existing id is refused, and the first one is kept as it was.
        EXPECT_FALSE(store.addAccount({10001, "again", "x"}));
        ASSERT_EQ(store.storeMessage(10002, message(10001, "08:00:00", "first")),
                  StoreOutcome::Stored);
        ASSERT_EQ(store.storeMessage(10002, message(10001, "09:00:00", "second")),
                  StoreOutcome::Stored);
    }
    // Masking st_mode with 0777 keeps only the permission bits, and 0600 means only the owner may
    // read and write the file.
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Reopening the same path shows that accounts and messages outlive the first store object.
    AccountStore store(path);
    const auto account = store.findAccount(10001);
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->name, name);
    EXPECT_TRUE(passwordMatches(account->passwordHash, "secret"));
    EXPECT_FALSE(passwordMatches(account->passwordHash, "Secret"));
    // The stored hash must not contain the plain password.
    EXPECT_EQ(account->passwordHash.find("secret"), std::string::npos);
    EXPECT_EQ(store.countMessages(10002), 2);
    const auto oldest = store.oldestMessages(10002, 1);
    ASSERT_EQ(oldest.size(), 1u);
    EXPECT_EQ(oldest[0].text, "first");
    // A time that matches no stored message gives nothing, and the count stays at 2.
    EXPECT_FALSE(store.takeMessage(10002, 10001, "10:00:00").has_value());
    // Found is not removed: only its deletion (once the reader has it) removes it.
    const auto found = store.findMessage(10002, 10001, "09:00:00");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->text, "second");
    EXPECT_EQ(store.countMessages(10002), 2);
    // Deleting by the found serial is what removes the message, and the count falls to 1.
    EXPECT_TRUE(store.deleteMessage(found->serial));
    EXPECT_EQ(store.countMessages(10002), 1);
    // takeMessage finds and removes in one call, so the box ends empty.
    EXPECT_EQ(store.takeMessage(10002, 10001, "08:00:00")->text, "first");
    EXPECT_EQ(store.countMessages(10002), 0);
}

TEST(AccountStore, AddsManyAccountsAllOrNothingAndCapsWaitingMessages) {
    // SQLite's ":memory:" name opens a database with no file, which is enough when nothing has to
    // outlive the store.
    AccountStore store(":memory:");
    const std::vector<Account> batch{{1, "a", "h"}, {2, "b", "h"}};
    ASSERT_TRUE(store.addAccounts(batch));
    // Id 3 is new but id 2 already exists. The batch is refused, and the count staying at 2 shows
    // that id 3 was not added either.
    const std::vector<Account> clash{{3, "c", "h"}, {2, "b", "h"}};
    EXPECT_FALSE(store.addAccounts(clash));
    EXPECT_EQ(store.listAccounts().size(), 2u);
    // A new hash is set only for an existing id, so id 9 gives false.
    EXPECT_TRUE(store.setPasswordHash(2, "new"));
    EXPECT_FALSE(store.setPasswordHash(9, "new"));
    // One sender gets his share of a box; the box fills from many.
    for (int k = 0; k < kMaxStoredMessagesPerSender; ++k) {
        ASSERT_EQ(store.storeMessage(1, message(2, "08:00:00", "m")), StoreOutcome::Stored);
    }
    EXPECT_EQ(store.storeMessage(1, message(2, "08:00:00", "one too many")),
              StoreOutcome::SenderQuotaFull);
    // The quota is per sender and per box: the same sender is still stored in box 3.
    EXPECT_EQ(store.storeMessage(3, message(2, "08:00:00", "another box")), StoreOutcome::Stored);
    UserId sender = 100;
    // The sender changes each time the count reaches a multiple of kMaxStoredMessagesPerSender, so
    // no sender hits its quota first. Box 1 starts with K messages from sender 2; sender 100 then
    // fills it to 2K and sender 101 to 3K, and so on up to the recipient limit.
    while (store.countMessages(1) < kMaxStoredMessagesPerRecipient) {
        ASSERT_EQ(store.storeMessage(1, message(sender, "08:00:00", "m")), StoreOutcome::Stored);
        if (store.countMessages(1) % kMaxStoredMessagesPerSender == 0) ++sender;
    }
    // Sender 99 has nothing stored, so this refusal comes from the box limit and not from the
    // sender quota.
    EXPECT_EQ(store.storeMessage(1, message(99, "08:00:00", "box full")), StoreOutcome::BoxFull);
}

TEST(AccountStore, WritesAreSyncedOffTheCallersThreadAndSurviveAKilledProcess) {
    TempDir dir;
    const std::string path = dir.path + "/server.db";
    {
        AccountStore store(path);
        ASSERT_EQ(store.storeMessage(10002, message(10001, "08:00:00", "synced")),
                  StoreOutcome::Stored);
        // Polls at most 500 times at 10 ms (5 s) for the background sync counter to move.
        for (int wait = 0; wait < 500 && store.diskSyncs() == 0; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_GE(store.diskSyncs(), 1u);
    }
    // A process killed right after its write, before any sync: the write is kept (only a
    // power loss could take the last moment's writes).
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AccountStore store(path);
        const bool stored =
            store.storeMessage(10002, message(10001, "09:00:00", "killed")) == StoreOutcome::Stored;
        if (stored) raise(SIGKILL);
        // Reached only when storing failed: the child exits normally, and the WIFSIGNALED check
        // below fails.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    AccountStore store(path);
    // Two messages: the one synced above and the one written just before the kill.
    EXPECT_EQ(store.countMessages(10002), 2);
    // Messages come oldest first, so the last of the two is the one from the killed process.
    EXPECT_EQ(store.oldestMessages(10002, 2).back().text, "killed");
}

TEST(AccountStore, UnusableDatabaseIsAClearError) {
    // The directory does not exist, so the constructor throws StoreError.
    EXPECT_THROW(AccountStore("/nonexistent-dir/server.db"), StoreError);
}

TEST(AccountRules, NamesAndPasswordsFitTheClientsFields) {
    struct Case {
        const char* input;
        bool nameOk, passwordOk;
    };
    // Each string is tried both as a name and as a password. A leading space is refused in both,
    // but a trailing space only in names. Each Chinese character takes 2 GBK bytes: five make 10
    // bytes and fit, while one more ASCII letter makes 11 and fails both.
    const Case cases[] = {
        {"张伟", true, true},
        {"王小明明明", true, true},     // 10 GBK bytes
        {"王小明明明a", false, false},  // 11
        {"", false, false},
        {" lead", false, false},
        {"trail ", false, true},
        {"tab\there", false, false},
        {"emoji😀", false, false},
        {"abcdefghij", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(accountNameFromUtf8(c.input).ok, c.nameOk) << c.input;
        EXPECT_EQ(passwordFromUtf8(c.input).ok, c.passwordOk) << c.input;
    }
    // On success the value holds the GBK bytes of the name.
    EXPECT_EQ(accountNameFromUtf8("张伟").value, text::utf8ToGbk("张伟"));
    // Account ids are digits only, from 1 to 99999999: 100000000, 0 and "12a" are all refused.
    EXPECT_EQ(accountIdFrom("99999999"), 99999999u);
    EXPECT_FALSE(accountIdFrom("100000000"));
    EXPECT_FALSE(accountIdFrom("0"));
    EXPECT_FALSE(accountIdFrom("12a"));
}

}  // namespace
}  // namespace jov::server
