// The correspondents list's records.
#include "client/dialogs/file_log.h"

#include <array>

#include "client/dialogs/record_fields.h"
#include "platform/bytes/byte_order.h"

namespace jov::client {

int32_t CFilelog::userNumber() const {
    // Bytes 0–3 of the current record, read little-endian and taken as signed.
    return static_cast<int32_t>(getLe32(current(), 0));
}

std::string CFilelog::nickname() const {
    return readField(current().subspan(4, kRecordSize - 4));
}

bool CFilelog::AddUnique(int32_t number, std::string_view nickname) {
    if (!isOpen() || number < 1) return false;
    // The scan moves the cursor. A duplicate returns false with the cursor on that record;
    // otherwise the scan ends at EOF before the append.
    if (count() > 0) {
        for (MoveFirst(); !IsEOF(); MoveNext()) {
            if (userNumber() == number) return false;
        }
    }
    // The record starts zero-filled, so the nickname's unused bytes stay zero. writeField gets the
    // 12 bytes after the number: 11 of text plus the terminator.
    std::array<uint8_t, kRecordSize> record{};
    putLe32(record, 0, static_cast<uint32_t>(number));
    writeField(std::span(record).subspan(4), nickname);
    return append(record);
}

}  // namespace jov::client
