// Saturating addition, with SSE2 for the packed form where the processor has it.
#include "speech/mixing.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jov::speech {

// Only the first n samples are touched; SSE2 adds eight at a time, and the scalar loop takes the
// remaining n mod 8 with the same bounds, so both parts agree.
void mixInto(std::span<int16_t> buffer, std::span<const int16_t> block, Saturation form) {
    const size_t n = std::min(buffer.size(), block.size());
    size_t i = 0;
    // Example: -20000 + -20000 gives -32767 in the plain form and -32768 in the packed one, while
    // 30000 + 10000 gives 32767 in both.
    int32_t lowest = -32767;
    if (form == Saturation::Packed) {
        lowest = -32768;
#if defined(__SSE2__)
        for (; i + 8 <= n; i += 8) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer.data() + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.data() + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer.data() + i), _mm_adds_epi16(a, b));
        }
#endif
    }
    for (; i < n; ++i) {
        const int32_t sum = int32_t{buffer[i]} + block[i];
        buffer[i] = static_cast<int16_t>(std::clamp(sum, lowest, int32_t{32767}));
    }
}

// Decided when compiled, not by asking the processor at run time.
bool processorHasPackedAdd() {
#if defined(__SSE2__)
    return true;
#else
    return false;
#endif
}

}  // namespace jov::speech
