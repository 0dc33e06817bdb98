// The frame record that one compressed frame travels in: the key form (12-byte head with the
// picture size and compression code, then the data) or the delta form (a 0 byte, then the
// data). Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace jov::video {

constexpr size_t kKeyRecordHeadSize = 12;
constexpr uint8_t kKeyRecordType = 1;

struct KeyRecordHead {
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t compression = 0;  // four-character code, first character lowest
    bool operator==(const KeyRecordHead&) const = default;
};

std::vector<uint8_t> buildKeyRecord(const KeyRecordHead& head, std::span<const uint8_t> data);
std::vector<uint8_t> buildDeltaRecord(std::span<const uint8_t> data);

// A record is in key form when its first byte is 1.
bool isKeyRecord(std::span<const uint8_t> record);
// The head of a key-form record; nothing when it is shorter than 12 bytes.
std::optional<KeyRecordHead> readKeyRecordHead(std::span<const uint8_t> record);

}  // namespace jov::video
