// Adding a decoded block into an output buffer with saturation, in the two forms the engine
// knows: packed (bounds -32768..32767, several samples per instruction) and plain (bounds
// -32767..32767).
#pragma once

#include <cstdint>
#include <span>

namespace jov::speech {

enum class Saturation { Packed, Plain };

// Adds `block` into `buffer` over the shorter of the two lengths.
void mixInto(std::span<int16_t> buffer, std::span<const int16_t> block, Saturation form);

// Whether the processor offers packed saturating 16-bit addition.
bool processorHasPackedAdd();

}  // namespace jov::speech
