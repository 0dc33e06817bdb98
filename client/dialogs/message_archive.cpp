// The message archive.
#include "client/dialogs/message_archive.h"

namespace jov::client {

void MessageArchive::open(const std::filesystem::path& folder) {
    folder_ = folder;
    correspondents_.Open(folder);
}

}  // namespace jov::client
