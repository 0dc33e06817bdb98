// Zero-terminated text fields in fixed slots of the message board's records.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace jov::client {

// The slot's text up to its first zero byte (the whole slot when it has none).
std::string readField(std::span<const uint8_t> slot);

// Writes the text and its zero into the slot, zero-filled behind. Text longer than the slot
// leaves room for the zero and is cut on a whole GBK character.
void writeField(std::span<uint8_t> slot, std::string_view text);

}  // namespace jov::client
