// Accounts and stored messages in SQLite.
#include "server/account_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string_view>

namespace jov::server {

namespace {

// How soon after a write it is synced to disk; writes within it share one sync.
constexpr std::chrono::milliseconds kSyncDelay{100};

// Names, sender names and bodies are BLOBs because they hold GBK bytes. AUTOINCREMENT keeps
// serials rising in arrival order, which the oldest-first queries rely on. The indexes serve the
// per-recipient and per-sender lookups. IF NOT EXISTS lets the script run on every open.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
    id            INTEGER PRIMARY KEY,
    name          BLOB NOT NULL,
    password_hash TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS messages (
    serial      INTEGER PRIMARY KEY AUTOINCREMENT,
    recipient   INTEGER NOT NULL,
    sender      INTEGER NOT NULL,
    sender_name BLOB NOT NULL,
    date        TEXT NOT NULL,
    time        TEXT NOT NULL,
    body        BLOB NOT NULL
);
CREATE INDEX IF NOT EXISTS messages_by_recipient ON messages (recipient, serial);
CREATE INDEX IF NOT EXISTS messages_by_sender ON messages (recipient, sender, serial);
)sql";

// SQLite copies the main file's permissions to its journal files, so making the file private
// before SQLite first opens it keeps the password hashes private.
void createPrivateFile(const std::string& path) {
    // Both names give SQLite a database with no file of its own, so there is nothing to create.
    if (path == ":memory:" || path.empty()) return;
    // O_CREAT without O_TRUNC leaves an existing database untouched, and mode 0600 applies only
    // when the file is new. A failure here is ignored; the open that follows reports it.
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

}  // namespace

// One prepared statement, reset for reuse; bind and read by column index.
class AccountStore::Statement {
  public:
    // A statement that cannot be prepared throws StoreError, carrying the connection's message.
    Statement(AccountStore& store, const char* sql) : store_(store) {
        if (sqlite3_prepare_v2(store.db_, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            throw StoreError(std::string("cannot prepare a statement: ") +
                             sqlite3_errmsg(store.db_));
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    // Rewinds the statement and sets every parameter back to NULL, so nothing bound for the
    // previous row carries over. ok_ is cleared so that one failure does not mark the next use.
    Statement& reset() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
        ok_ = true;
        return *this;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, int64_t value) {
        sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the string need not outlive the
    // call.
    Statement& bindText(int index, const std::string& value) {
        sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bindBlob(int index, const std::string& value) {
        sqlite3_bind_blob(statement_, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    // True while a row is there; false at the end or on an error (logged).
    bool step() {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) return true;
        // Any code other than SQLITE_ROW or SQLITE_DONE, for example SQLITE_BUSY after the busy
        // time-out, marks this use as failed and is logged with the connection's message.
        if (result != SQLITE_DONE) {
            ok_ = false;
            store_.fail("a statement failed");
        }
        return false;
    }
    // Runs a statement that returns no rows.
    bool run() {
        // The result is not needed: a write returns no rows, so only ok_ tells success.
        step();
        // Only a statement that may change the database tells the store it wrote, so successful
        // reads never schedule a sync.
        if (ok_ && !sqlite3_stmt_readonly(statement_)) store_.wrote();
        return ok_;
    }
    int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    // The pointer is fetched before the size. A NULL column or a zero-length value gives a null
    // pointer and so an empty string.
    std::string bytes(int column) const {
        const void* data = sqlite3_column_blob(statement_, column);
        const int size = sqlite3_column_bytes(statement_, column);
        return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size))
                    : std::string();
    }

  private:
    AccountStore& store_;
    sqlite3_stmt* statement_ = nullptr;
    bool ok_ = true;
};

AccountStore::AccountStore(const std::string& path, Logger log) : log_(std::move(log)) {
    createPrivateFile(path);
    // NOMUTEX leaves the connection without a mutex of its own, so each store must be used by one
    // thread at a time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle that needs closing; db_ is null only when SQLite
        // could not allocate one.
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("cannot open the database " + path + ": " + message);
    }
    // A lock held by another connection is waited for up to five seconds before a statement gives
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 5000);
    // Commits reach the log without a sync of their own; the sync thread below makes them
    // durable a moment later, so no command waits for the disk.
    if (!execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;") || !execute(kSchema)) {
        const std::string message = sqlite3_errmsg(db_);
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("cannot set up the database " + path + ": " + message);
    }
    // An in-memory database has nothing on disk to sync, so sync_ stays null and wrote() does
    // nothing.
    if (path != ":memory:") sync_ = std::make_unique<DiskSync>(path, kSyncDelay, log_);
}

AccountStore::~AccountStore() {
    sync_.reset();  // its last checkpoint first
    sqlite3_close(db_);
}

void AccountStore::wrote() {
    if (sync_) sync_->written();
}

bool AccountStore::execute(const char* sql) {
    const bool ok = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    // Only COMMIT counts here: BEGIN and ROLLBACK leave nothing new to sync, and statements run
    // through Statement report their own writes.
    if (ok && std::string_view(sql) == "COMMIT") wrote();
    return ok;
}

void AccountStore::fail(const char* what) {
    if (log_) log_(std::string("database: ") + what + ": " + sqlite3_errmsg(db_));
}

bool AccountStore::addAccount(const Account& account) {
    // A single account takes the batch path as a one-element span, with the same existence check
    // and transaction.
    return addAccounts(std::span<const Account>(&account, 1));
}

bool AccountStore::addAccounts(std::span<const Account> accounts) {
    // IMMEDIATE takes the write lock at the start, so another connection cannot add an id between
    // the check and the insert.
    if (!execute("BEGIN IMMEDIATE")) {
        fail("cannot begin a transaction");
        return false;
    }
    Statement check(*this, "SELECT 1 FROM accounts WHERE id = ?1");
    Statement insert(*this, "INSERT INTO accounts (id, name, password_hash) VALUES (?1, ?2, ?3)");
    for (const Account& account : accounts) {
        // Any id already present, including one added earlier in the same batch, rolls the whole
        // batch back: adding 5, 6 and 7 when 6 exists adds none.
        const bool exists = check.reset().bind(1, account.id).step();
        if (exists || !insert.reset()
                           .bind(1, account.id)
                           .bindBlob(2, account.name)
                           .bindText(3, account.passwordHash)
                           .run()) {
            execute("ROLLBACK");
            return false;
        }
    }
    if (!execute("COMMIT")) {
        fail("cannot commit");
        // A failed COMMIT leaves the transaction open; the rollback ends it.
        execute("ROLLBACK");
        return false;
    }
    return true;
}

bool AccountStore::setPasswordHash(UserId id, const std::string& hash) {
    Statement update(*this, "UPDATE accounts SET password_hash = ?2 WHERE id = ?1");
    // An unknown id still runs without error but changes no row, so the row count is what tells it
    // apart from success.
    return update.bind(1, id).bindText(2, hash).run() && sqlite3_changes(db_) == 1;
}

bool AccountStore::setName(UserId id, const std::string& gbkName) {
    Statement update(*this, "UPDATE accounts SET name = ?2 WHERE id = ?1");
    return update.bind(1, id).bindBlob(2, gbkName).run() && sqlite3_changes(db_) == 1;
}

bool AccountStore::deleteAccount(UserId id) {
    if (!execute("BEGIN IMMEDIATE")) {
        fail("cannot begin a transaction");
        return false;
    }
    Statement removeAccount(*this, "DELETE FROM accounts WHERE id = ?1");
    // The account and the messages waiting for it go in one transaction; messages it sent to
    // others stay.
    const bool existed = removeAccount.bind(1, id).run() && sqlite3_changes(db_) == 1;
    Statement removeMessages(*this, "DELETE FROM messages WHERE recipient = ?1");
    // Messages are removed only when the account existed, and COMMIT runs only when both deletes
    // succeeded; anything else rolls back.
    if (!existed || !removeMessages.bind(1, id).run() || !execute("COMMIT")) {
        execute("ROLLBACK");
        return false;
    }
    return true;
}

std::optional<Account> AccountStore::findAccount(UserId id) {
    Statement select(*this, "SELECT name, password_hash FROM accounts WHERE id = ?1");
    // No row and a failing step both give nullopt; step logs the failure.
    if (!select.bind(1, id).step()) return std::nullopt;
    return Account{id, select.bytes(0), select.bytes(1)};
}

std::vector<Account> AccountStore::listAccounts() {
    Statement select(*this, "SELECT id, name FROM accounts ORDER BY id");
    std::vector<Account> out;
    while (select.step()) {
        // The listing selects no password hash, so each account's hash is left empty.
        out.push_back(Account{static_cast<UserId>(select.integer(0)), select.bytes(1), {}});
    }
    return out;
}

StoreOutcome AccountStore::storeMessage(UserId recipient, const StoredMessageRecord& message) {
    // The recipient's total is checked first, so a full box is reported as BoxFull even when the
    // sender's own quota is also full.
    if (countMessages(recipient) >= kMaxStoredMessagesPerRecipient) return StoreOutcome::BoxFull;
    Statement fromSender(*this,
                         "SELECT COUNT(*) FROM messages WHERE recipient = ?1 AND sender = ?2");
    if (fromSender.bind(1, recipient).bind(2, message.sender).step() &&
        fromSender.integer(0) >= kMaxStoredMessagesPerSender) {
        return StoreOutcome::SenderQuotaFull;
    }
    Statement insert(*this,
                     "INSERT INTO messages (recipient, sender, sender_name, date, time, body) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    return insert.bind(1, recipient)
                   .bind(2, message.sender)
                   .bindBlob(3, message.senderName)
                   .bindText(4, message.date)
                   .bindText(5, message.time)
                   .bindBlob(6, message.text)
                   .run()
               ? StoreOutcome::Stored
               : StoreOutcome::Failed;
}

int AccountStore::countMessages(UserId recipient) {
    Statement count(*this, "SELECT COUNT(*) FROM messages WHERE recipient = ?1");
    return count.bind(1, recipient).step() ? static_cast<int>(count.integer(0)) : 0;
}

int64_t AccountStore::countAllMessages() {
    Statement count(*this, "SELECT COUNT(*) FROM messages");
    return count.step() ? count.integer(0) : 0;
}

std::vector<StoredMessageRecord> AccountStore::oldestMessages(UserId recipient, int limit) {
    Statement select(*this,
                     "SELECT serial, sender, sender_name, date, time, body FROM messages "
                     "WHERE recipient = ?1 ORDER BY serial LIMIT ?2");
    select.bind(1, recipient).bind(2, limit);
    std::vector<StoredMessageRecord> out;
    while (select.step()) {
        // The fields follow StoredMessageRecord's order: serial, sender, sender name, date, time,
        // body.
        out.push_back(StoredMessageRecord{select.integer(0), static_cast<UserId>(select.integer(1)),
                                          select.bytes(2), select.bytes(3), select.bytes(4),
                                          select.bytes(5)});
    }
    return out;
}

std::optional<StoredMessageRecord> AccountStore::findMessage(UserId recipient, UserId sender,
                                                             const std::string& time) {
    // A message is matched by recipient, sender and time of day only, not by date. Of several
    // matches, the one with the lowest serial, the oldest, is taken.
    Statement select(*this,
                     "SELECT serial, sender_name, date, body FROM messages "
                     "WHERE recipient = ?1 AND sender = ?2 AND time = ?3 ORDER BY serial LIMIT 1");
    if (!select.bind(1, recipient).bind(2, sender).bindText(3, time).step()) return std::nullopt;
    return StoredMessageRecord{select.integer(0), sender, select.bytes(1),
                               select.bytes(2),   time,   select.bytes(3)};
}

bool AccountStore::deleteMessage(int64_t serial) {
    Statement remove(*this, "DELETE FROM messages WHERE serial = ?1");
    // Returns true whenever the statement ran, whether or not a row had this serial.
    return remove.bind(1, serial).run();
}

std::optional<StoredMessageRecord> AccountStore::takeMessage(UserId recipient, UserId sender,
                                                             const std::string& time) {
    // Find and delete are two separate statements; the record is returned only when its delete
    // also succeeded.
    auto found = findMessage(recipient, sender, time);
    if (!found || !deleteMessage(found->serial)) return std::nullopt;
    return found;
}

bool AccountStore::backupTo(const std::string& path, std::string& error) {
    // The copy is built under a .partial name and renamed at the end, so path only ever holds a
    // finished copy. A partial file left from an earlier attempt is removed first.
    const std::string partial = path + ".partial";
    ::unlink(partial.c_str());
    createPrivateFile(partial);
    sqlite3* copy = nullptr;
    if (sqlite3_open_v2(partial.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        error = "cannot create " + partial + ": " + (copy ? sqlite3_errmsg(copy) : "no memory");
        sqlite3_close(copy);
        ::unlink(partial.c_str());
        return false;
    }
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db_, "main");
    int result = SQLITE_ERROR;
    if (backup) {
        // All pages in one step: one read transaction, so the copy is one moment's state
        // (in WAL mode a writer in another process goes on meanwhile). A writer holding a
        // lock only briefly makes a step busy; try again for a while.
        for (int attempt = 0; attempt < 200; ++attempt) {
            // -1 copies every remaining page in one call. A busy or locked source is retried up to
            // 200 times, 50 ms apart, about ten seconds in all.
            result = sqlite3_backup_step(backup, -1);
            if (result != SQLITE_BUSY && result != SQLITE_LOCKED) break;
            sqlite3_sleep(50);
        }
        // Called whether or not the steps succeeded, to release the backup object.
        sqlite3_backup_finish(backup);
    }
    // Any other result, including still busy after the last attempt, discards the partial file.
    if (result != SQLITE_DONE) {
        error = std::string("the copy failed: ") + sqlite3_errmsg(backup ? copy : db_);
        sqlite3_close(copy);
        ::unlink(partial.c_str());
        return false;
    }
    // The copy is a plain file with nothing beside it, whatever journal the original keeps.
    const bool settled =
        sqlite3_exec(copy, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) == SQLITE_OK;
    // The copy is closed before the rename, so its file is complete when it takes the final name.
    sqlite3_close(copy);
    // std::rename replaces any file already at path.
    if (!settled || std::rename(partial.c_str(), path.c_str()) != 0) {
        error = "cannot put the copy in place at " + path;
        ::unlink(partial.c_str());
        return false;
    }
    return true;
}

}  // namespace jov::server
