// History texts.
#include "client/dialogs/message_history.h"

#include "client/workspace/texts.h"
#include "platform/text/fields.h"

namespace jov::client {

std::string historyEntry(std::string_view format, const MessageRecord& r) {
    // The format gets four strings in this order: date, time, ID, text.
    return text::formatPrintf(gbk(format).c_str(), r.date.c_str(), r.time.c_str(), r.id.c_str(),
                              r.words.c_str());
}

std::string historyOf(CFileSet& file, std::string_view format) {
    std::string history;
    // A closed or empty file gives an empty history without moving the cursor.
    if (!file.isOpen() || file.count() == 0) return history;
    for (file.MoveFirst(); !file.IsEOF(); file.MoveNext()) {
        // Each entry goes in front, so the last record read, the newest, ends on top.
        history.insert(0, historyEntry(format, file.fields));
    }
    return history;
}

}  // namespace jov::client
