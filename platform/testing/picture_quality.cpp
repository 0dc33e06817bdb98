// PSNR with a peak of 255.
#include "picture_quality.h"

#include <cmath>

namespace jov::testing {

// Sums the squared sample differences, takes their mean and returns 10·log10(255²/mean); with
// every sample off by 1 the mean is 1, giving about 48.13 dB.
double psnr(std::span<const uint8_t> reference, std::span<const uint8_t> picture) {
    if (reference.size() != picture.size() || reference.empty()) return 0.0;
    double squared = 0.0;
    for (size_t i = 0; i < reference.size(); ++i) {
        const double d = static_cast<double>(reference[i]) - picture[i];
        squared += d * d;
    }
    // A zero error would make the logarithm infinite, so a fixed 99 stands for identical pictures.
    if (squared == 0.0) return 99.0;
    const double mean = squared / static_cast<double>(reference.size());
    return 10.0 * std::log10(255.0 * 255.0 / mean);
}

}  // namespace jov::testing
