// The single-instance lock: a lock file in the runtime folder, held while the program starts and
// while the user logs in. A copy started in that time ends at once, without a message.
#pragma once

#include <QLockFile>

#include <filesystem>

namespace jov::client {

class SingleInstance {
  public:
    explicit SingleInstance(const std::filesystem::path& lockFile);
    // False when another copy holds the lock (a lock left by a copy that no longer runs is
    // taken over).
    bool acquire();
    void release();
    bool held() const { return lock_.isLocked(); }

  private:
    QLockFile lock_;
};

}  // namespace jov::client
