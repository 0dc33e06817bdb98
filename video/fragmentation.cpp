// Fragmentation of frame records.
#include "fragmentation.h"

#include <algorithm>

namespace jov::video {

// Rounds up: 2500 bytes gives 3 fragments, 1000 gives 1, and 0 gives 0.
size_t fragmentCount(size_t recordLength) {
    return recordLength / kFragmentBytes + (recordLength % kFragmentBytes ? 1 : 0);
}

size_t buildFragmentDatagram(std::span<const uint8_t> record, size_t index, size_t count,
                             VideoPacketHeader header, std::span<uint8_t, kMaxDatagramBytes> out) {
    // The header arrives by value, so these changes do not reach the caller's copy; report is
    // always cleared on fragments.
    header.report = false;
    // Count and index are cut to 8 bits, which holds them exactly only while count stays at or
    // below 255.
    header.fragmentCount = static_cast<uint8_t>(count);
    header.fragmentIndex = static_cast<uint8_t>(index);
    writeVideoPacketHeader(header, out.first<kVideoHeaderSize>());
    const size_t from = index * kFragmentBytes;
    // The last fragment carries the remainder: a 2500-byte record at index 2 starts at byte 2000
    // and carries 500 bytes; index must be below count so that from stays within the record.
    const size_t length = std::min(kFragmentBytes, record.size() - from);
    std::copy_n(record.begin() + static_cast<ptrdiff_t>(from), length,
                out.begin() + kVideoHeaderSize);
    // The header size plus the payload length, for example kVideoHeaderSize + 1000 for a full
    // fragment.
    return kVideoHeaderSize + length;
}

}  // namespace jov::video
