// `CFileSet`: one correspondent's messages, a file in the `log` folder named by his user number
// in decimal. 250-byte records, oldest first, of five zero-terminated fields: date (bytes 0-10),
// writer's ID (11-19), correspondent's nickname (20-30), time (31-39) and text (40-249).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "client/dialogs/record_file.h"

namespace jov::client {

// The five fields of a message record.
struct MessageRecord {
    std::string date, id, name, time, words;
    bool operator==(const MessageRecord&) const = default;
};

class CFileSet : public RecordFile {
  public:
    static constexpr size_t kRecordSize = 250;

    CFileSet() : RecordFile(kRecordSize) {}

    // The messages of user `number` in `folder` (opened or created). The name is made from the
    // number alone, so no text from the server can name another file; a number below 1 opens
    // nothing (false).
    bool Open(const std::filesystem::path& folder, int32_t number);
    void Close() { close(); }
    void MoveFirst() { moveFirst(); }
    void MoveNext() { moveNext(); }
    void Move(long records) { move(records); }
    bool IsEOF() const { return isEof(); }

    // Appends the current fields as a record (each cut to its slot) and makes it current.
    // Nothing while closed.
    void AddNew();
    // Removes the current record; the first one becomes current. False when there is none.
    bool Delete() { return removeCurrent(); }

    // The current record's fields, read by the cursor or set before AddNew.
    MessageRecord fields;

  private:
    void currentChanged() override;
    void cleared() override { fields = {}; }
};

}  // namespace jov::client
