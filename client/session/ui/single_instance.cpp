// The single-instance lock file.
#include "client/session/ui/single_instance.h"

#include <QString>

namespace jov::client {

SingleInstance::SingleInstance(const std::filesystem::path& lockFile)
    : lock_(QString::fromStdString(lockFile.string())) {
    // Only a lock whose process is gone is stale, however old it is.
    lock_.setStaleLockTime(0);
}

bool SingleInstance::acquire() {
    std::error_code ignored;
    std::filesystem::create_directories(
        std::filesystem::path(lock_.fileName().toStdString()).parent_path(), ignored);
    return lock_.isLocked() || lock_.tryLock(0);
}

void SingleInstance::release() {
    if (lock_.isLocked()) lock_.unlock();
}

}  // namespace jov::client
