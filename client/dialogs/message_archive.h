// The message board's archive on disk: the `log` folder of the user's data and the list of
// correspondents (`wordslist`), held open for the whole run.
#pragma once

#include <filesystem>

#include "client/dialogs/file_log.h"

namespace jov::client {

class MessageArchive {
  public:
    // The folder of the archive. The list of correspondents opens at once, before the login
    // completes, so that a message read from the login's notice is listed too.
    void open(const std::filesystem::path& folder);
    void close() { correspondents_.Close(); }
    // Empty before open: nothing is stored then.
    const std::filesystem::path& folder() const { return folder_; }
    CFilelog& correspondents() { return correspondents_; }

  private:
    std::filesystem::path folder_;
    CFilelog correspondents_;
};

}  // namespace jov::client
