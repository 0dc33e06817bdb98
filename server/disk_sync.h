// Makes the database's recent commits durable without the server's event thread waiting for
// the disk. The store commits without a sync of its own (SQLite's write-ahead log in its
// "normal" mode: a crash of the process loses nothing, only a power loss could), and this
// thread checkpoints the log shortly after each write, which syncs the log and then the
// database file. A stored message is on disk a fraction of a second after it arrived; a fsync
// per message on the event thread cost every user's chat about a millisecond and a half.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "server/server_types.h"

namespace jov::server {

class DiskSync {
  public:
    // Checkpoints the database at `path` at most `delay` after a write (writes within it are
    // synced together).
    DiskSync(std::string path, std::chrono::milliseconds delay, Logger log);
    // Syncs what was written last, then ends the thread.
    ~DiskSync();
    DiskSync(const DiskSync&) = delete;
    DiskSync& operator=(const DiskSync&) = delete;

    // A commit happened (from the store's thread).
    void written();
    // Checkpoints done that found something to sync.
    uint64_t syncs() const;

  private:
    void run();

    const std::string path_;
    const std::chrono::milliseconds delay_;
    Logger log_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool pending_ = false;
    bool stopping_ = false;
    uint64_t syncs_ = 0;
    std::thread thread_;  // last: started when everything above exists
};

}  // namespace jov::server
