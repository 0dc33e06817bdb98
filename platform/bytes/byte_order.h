// Byte order for wire formats: read and write fixed-width integers at a position of a buffer.
// Layouts are built field by field with these, never by casting a struct onto the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace jov {

inline void putBe16(std::span<uint8_t> out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v >> 8);
    out[at + 1] = static_cast<uint8_t>(v);
}

inline void putBe32(std::span<uint8_t> out, size_t at, uint32_t v) {
    putBe16(out, at, static_cast<uint16_t>(v >> 16));
    putBe16(out, at + 2, static_cast<uint16_t>(v));
}

inline void putLe16(std::span<uint8_t> out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void putLe32(std::span<uint8_t> out, size_t at, uint32_t v) {
    putLe16(out, at, static_cast<uint16_t>(v));
    putLe16(out, at + 2, static_cast<uint16_t>(v >> 16));
}

inline uint16_t getBe16(std::span<const uint8_t> in, size_t at) {
    return static_cast<uint16_t>((in[at] << 8) | in[at + 1]);
}

inline uint32_t getBe32(std::span<const uint8_t> in, size_t at) {
    return (static_cast<uint32_t>(getBe16(in, at)) << 16) | getBe16(in, at + 2);
}

inline uint16_t getLe16(std::span<const uint8_t> in, size_t at) {
    return static_cast<uint16_t>(in[at] | (in[at + 1] << 8));
}

inline uint32_t getLe32(std::span<const uint8_t> in, size_t at) {
    return getLe16(in, at) | (static_cast<uint32_t>(getLe16(in, at + 2)) << 16);
}

}  // namespace jov
