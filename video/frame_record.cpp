// Frame record forms.
#include "frame_record.h"

#include "platform/bytes/byte_order.h"

namespace jov::video {

std::vector<uint8_t> buildKeyRecord(const KeyRecordHead& head, std::span<const uint8_t> data) {
    // Bytes 1, 6 and 7 of the head stay 0 from the zero-filled vector.
    std::vector<uint8_t> record(kKeyRecordHeadSize + data.size(), 0);
    record[0] = kKeyRecordType;
    putLe16(record, 2, head.width);
    putLe16(record, 4, head.height);
    putLe32(record, 8, head.compression);
    std::copy(data.begin(), data.end(), record.begin() + kKeyRecordHeadSize);
    return record;
}

std::vector<uint8_t> buildDeltaRecord(std::span<const uint8_t> data) {
    // The zero fill supplies the leading 0 byte of the delta form.
    std::vector<uint8_t> record(1 + data.size(), 0);
    std::copy(data.begin(), data.end(), record.begin() + 1);
    return record;
}

bool isKeyRecord(std::span<const uint8_t> record) {
    return !record.empty() && record[0] == kKeyRecordType;
}

std::optional<KeyRecordHead> readKeyRecordHead(std::span<const uint8_t> record) {
    // Only the length is checked here, not the type byte at offset 0.
    if (record.size() < kKeyRecordHeadSize) return std::nullopt;
    return KeyRecordHead{getLe16(record, 2), getLe16(record, 4), getLe32(record, 8)};
}

}  // namespace jov::video
