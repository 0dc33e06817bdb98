// Where the server keeps its database by default: the user's XDG data directory.
#pragma once

#include <string>

namespace jov::server {

// $XDG_DATA_HOME/jov/<file>, or ~/.local/share/jov/<file>; the directory is made (owner only)
// when missing. Throws std::runtime_error when there is no home to put it in.
std::string defaultDatabasePath(const std::string& file);

}  // namespace jov::server
