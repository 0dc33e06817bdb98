// The history of a conversation as the read and send windows show it: one entry per stored
// message, the newest on top.
#pragma once

#include <string>
#include <string_view>

#include "client/dialogs/file_set.h"

namespace jov::client {

// "date time ID" and the text, in the line format given (texts::kReadHistoryFormat or
// texts::kHistoryFormat).
std::string historyEntry(std::string_view format, const MessageRecord& record);

// Every record of the open file, the last one first; the file's cursor ends past the end.
std::string historyOf(CFileSet& file, std::string_view format);

}  // namespace jov::client
