// The server's truth as text, one fact per line, for tests and debugging (the --state-file
// option writes it after every change). UTF-8; IDs without padding.
//
//   version 12
//   online 10001 张伟
//   room 10001 周会 | 张伟
//   member 10001 10002
#pragma once

#include <cstdint>
#include <string>

#include "server/server_state.h"

namespace jov::server {

std::string describeSnapshot(const ServerSnapshot& snapshot, uint64_t version);

}  // namespace jov::server
