// What an account may hold, checked where an administrator enters it (UTF-8 on the command
// line; names and passwords are stored and compared as GBK, as the client sends them).
#pragma once

#include <string>
#include <string_view>

#include "server/server_types.h"

namespace jov::server {

inline constexpr size_t kMaxNameBytes = 10;
inline constexpr size_t kMaxPasswordBytes = 10;

// The GBK text when `ok`, otherwise what is wrong with the input (English, for the console).
struct CheckedText {
    bool ok = false;
    std::string value;
    std::string problem;
};

// A user ID typed by an administrator: 1 to 99999999.
std::optional<UserId> accountIdFrom(std::string_view text);

// 1 to 10 GBK bytes, no control characters, no space at either end (the client shows names
// trimmed, so a padded name would not compare equal).
CheckedText accountNameFromUtf8(std::string_view utf8);

// 1 to 10 GBK bytes, no control characters, not starting with a space (the login command pads
// the password on the left, so leading spaces cannot be told from padding).
CheckedText passwordFromUtf8(std::string_view utf8);

}  // namespace jov::server
