// `CFilelog`: the message board's list of correspondents, file `wordslist` in the `log` folder.
// 16-byte records: the user number (32-bit signed, little-endian) and the nickname of the first
// contact, zero-terminated (at most 11 bytes of text). One record per number, never changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "client/dialogs/record_file.h"

namespace jov::client {

class CFilelog : public RecordFile {
  public:
    static constexpr size_t kRecordSize = 16;
    static constexpr size_t kNameBytes = 11;
    static constexpr const char* kFileName = "wordslist";

    CFilelog() : RecordFile(kRecordSize) {}

    // The list in `folder` (opened or created).
    bool Open(const std::filesystem::path& folder) { return open(folder / kFileName); }
    void Close() { close(); }
    void MoveFirst() { moveFirst(); }
    void MoveNext() { moveNext(); }
    void Move(long records) { move(records); }
    bool IsEOF() const { return isEof(); }

    // Appends the correspondent unless his number is listed already (false then). A longer
    // nickname keeps its first 11 bytes that end on a whole character. Nothing while closed,
    // and nothing for a number below 1, which names no user (a malformed ID from the server).
    bool AddUnique(int32_t number, std::string_view nickname);

    // The current record.
    int32_t userNumber() const;
    std::string nickname() const;
};

}  // namespace jov::client
