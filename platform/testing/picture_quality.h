// Picture quality for codec and end-to-end video tests: peak signal-to-noise ratio of two BGR
// pictures of the same size.
#pragma once

#include <cstdint>
#include <span>

namespace jov::testing {

// PSNR in dB over all samples; 99 for identical pictures, 0 when the sizes differ.
double psnr(std::span<const uint8_t> reference, std::span<const uint8_t> picture);

}  // namespace jov::testing
