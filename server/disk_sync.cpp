// The checkpointing thread.
#include "server/disk_sync.h"

#include <sqlite3.h>

namespace jov::server {

DiskSync::DiskSync(std::string path, std::chrono::milliseconds delay, Logger log)
    : path_(std::move(path)), delay_(delay), log_(std::move(log)), thread_([this] { run(); }) {}

DiskSync::~DiskSync() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void DiskSync::written() {
    {
        std::lock_guard lock(mutex_);
        // A checkpoint is already due, so a burst of commits costs one notify and one checkpoint.
        if (pending_) return;
        pending_ = true;
    }
    wake_.notify_one();
}

uint64_t DiskSync::syncs() const {
    std::lock_guard lock(mutex_);
    return syncs_;
}

void DiskSync::run() {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path_.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        if (log_) log_("database: cannot open it for syncing: " + std::string(sqlite3_errmsg(db)));
        // SQLite hands back a handle even when opening fails, so it is released here; the thread
        // then ends.
        sqlite3_close(db);
        return;
    }
    sqlite3_busy_timeout(db, 5000);
    // A new connection knows the log only once it has read the file.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return pending_ || stopping_; });
        // Woken by stopping with nothing pending, the thread ends; stopping with a write pending
        // first runs one last checkpoint.
        if (!pending_) break;
        // Writes that follow within the delay are synced by the same checkpoint.
        wake_.wait_for(lock, delay_, [this] { return stopping_; });
        // Cleared before the checkpoint, so a commit during it sets the flag again and gets a
        // round of its own.
        pending_ = false;
        // The lock is released around the checkpoint so written() never waits for the disk.
        lock.unlock();
        int logFrames = 0, checkpointed = 0;
        const int result = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                                     &logFrames, &checkpointed);
        if (result != SQLITE_OK && log_) {
            log_("database: checkpoint failed: " + std::string(sqlite3_errmsg(db)));
        }
        lock.lock();
        // Counted only when the log held frames; a checkpoint with nothing to copy is not a sync.
        if (result == SQLITE_OK && logFrames > 0) ++syncs_;
    }
    lock.unlock();
    sqlite3_close(db);
}

}  // namespace jov::server
