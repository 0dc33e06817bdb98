// Record fields.
#include "client/dialogs/record_fields.h"

#include <algorithm>

#include "platform/text/fields.h"

namespace jov::client {

// Bytes are copied as they are, with no check of their encoding.
std::string readField(std::span<const uint8_t> slot) {
    const auto end = std::find(slot.begin(), slot.end(), uint8_t{0});
    return std::string(slot.begin(), end);
}

void writeField(std::span<uint8_t> slot, std::string_view text) {
    if (slot.empty()) return;
    // The size minus one keeps room for the zero, so a 10-byte slot holds at most 9 bytes of text.
    // Filling the whole slot first clears what a longer earlier value left.
    const std::string_view kept = text::cutToBytes(text, slot.size() - 1);
    std::fill(slot.begin(), slot.end(), uint8_t{0});
    std::copy(kept.begin(), kept.end(), slot.begin());
}

}  // namespace jov::client
