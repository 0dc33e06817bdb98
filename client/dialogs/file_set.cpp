// Message records.
#include "client/dialogs/file_set.h"

#include <array>
#include <string>

#include "client/dialogs/record_fields.h"

namespace jov::client {

namespace {

struct Slot {
    size_t at, size;
};
// The slots tile the 250-byte record without gaps: 0+11, 11+9, 20+11, 31+9 and 40+210 = 250.
constexpr Slot kDate{0, 11}, kId{11, 9}, kName{20, 11}, kTime{31, 9}, kWords{40, 210};

}  // namespace

bool CFileSet::Open(const std::filesystem::path& folder, int32_t number) {
    // Closes first, so a rejected number or a failed open leaves no earlier file open.
    close();
    if (number < 1) return false;
    return open(folder / std::to_string(number));
}

void CFileSet::currentChanged() {
    const auto record = current();
    // Re-reads all five fields from the current record each time the cursor lands on one.
    const auto slot = [&](Slot s) { return readField(record.subspan(s.at, s.size)); };
    fields = {slot(kDate), slot(kId), slot(kName), slot(kTime), slot(kWords)};
}

void CFileSet::AddNew() {
    if (!isOpen()) return;
    // Zero-filled, so fields shorter than their slot end in zero bytes. Each one is cut to its
    // slot by writeField.
    std::array<uint8_t, kRecordSize> record{};
    const auto put = [&](Slot s, const std::string& text) {
        writeField(std::span(record).subspan(s.at, s.size), text);
    };
    put(kDate, fields.date);
    put(kId, fields.id);
    put(kName, fields.name);
    put(kTime, fields.time);
    put(kWords, fields.words);
    append(record);
}

}  // namespace jov::client
