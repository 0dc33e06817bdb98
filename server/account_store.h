// Accounts and stored messages in one SQLite file, through prepared statements only. Names and
// texts are GBK bytes; passwords are only ever held as hashes.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/disk_sync.h"
#include "server/server_types.h"

struct sqlite3;

namespace jov::server {

// Opening or preparing the database failed: the server cannot run.
class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Account {
    UserId id = 0;
    std::string name;          // GBK, at most 10 bytes
    std::string passwordHash;  // empty in listings
    bool operator==(const Account&) const = default;
};

struct StoredMessageRecord {
    int64_t serial = 0;  // the order of arrival
    UserId sender = 0;
    std::string senderName, date, time, text;
    bool operator==(const StoredMessageRecord&) const = default;
};

// What one recipient may have waiting: a flooding sender cannot fill the disk, and one sender
// alone cannot fill a recipient's box and so silence everyone else's messages to him.
inline constexpr int kMaxStoredMessagesPerRecipient = 500;
inline constexpr int kMaxStoredMessagesPerSender = 50;

enum class StoreOutcome { Stored, BoxFull, SenderQuotaFull, Failed };

class AccountStore {
  public:
    // Opens (creating if needed) the database at `path`; ":memory:" keeps it in memory. A new
    // file is made readable by its owner only. Throws StoreError.
    explicit AccountStore(const std::string& path, Logger log = {});
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // False when the ID exists already (or on a database error).
    bool addAccount(const Account& account);
    // All or nothing; false when any ID exists already.
    bool addAccounts(std::span<const Account> accounts);
    bool setPasswordHash(UserId id, const std::string& hash);
    bool setName(UserId id, const std::string& gbkName);
    // The account and the messages kept for it; false when there is no such account.
    bool deleteAccount(UserId id);
    std::optional<Account> findAccount(UserId id);
    // ID order, without hashes.
    std::vector<Account> listAccounts();

    // Refused when the recipient's box is full or this sender has his share of it waiting.
    StoreOutcome storeMessage(UserId recipient, const StoredMessageRecord& message);
    int countMessages(UserId recipient);
    int64_t countAllMessages();
    std::vector<StoredMessageRecord> oldestMessages(UserId recipient, int limit);
    // The oldest message to `recipient` from `sender` written at `time`; it stays stored until
    // deleteMessage, so a reader whose link drops before it has the message loses nothing.
    std::optional<StoredMessageRecord> findMessage(UserId recipient, UserId sender,
                                                   const std::string& time);
    bool deleteMessage(int64_t serial);
    // findMessage and deleteMessage in one.
    std::optional<StoredMessageRecord> takeMessage(UserId recipient, UserId sender,
                                                   const std::string& time);

    // A consistent copy of the whole database in `path` (owner-only, replaced whole: it is
    // written beside it and renamed), taken in one read transaction, so another process may go
    // on writing meanwhile. On failure `error` says why and `path` is untouched.
    bool backupTo(const std::string& path, std::string& error);

    // Checkpoints that made writes durable (a file database syncs off the caller's thread).
    uint64_t diskSyncs() const { return sync_ ? sync_->syncs() : 0; }

  private:
    class Statement;
    bool execute(const char* sql);
    void fail(const char* what);
    void wrote();

    sqlite3* db_ = nullptr;
    Logger log_;
    std::unique_ptr<DiskSync> sync_;  // none in memory
};

}  // namespace jov::server
