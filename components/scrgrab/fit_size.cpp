// Scale-to-fit arithmetic in integers, rounding so that nothing ever exceeds its bound.
#include "fit_size.h"

#include <algorithm>

namespace jov::scrgrab {

namespace {

// The picture scaled by the smaller of the two ratios, rounded down.
Size scaledToFit(Size picture, Size bound) {
    const int64_t byWidth = int64_t{bound.width} * picture.height;
    const int64_t byHeight = int64_t{bound.height} * picture.width;
    if (byWidth <= byHeight) {  // the width is the tighter side
        return {bound.width,
                static_cast<int32_t>(int64_t{picture.height} * bound.width / picture.width)};
    }
    return {static_cast<int32_t>(int64_t{picture.width} * bound.height / picture.height),
            bound.height};
}

}  // namespace

std::optional<Size> sendingSize(Size screen, Size limit) {
    constexpr int32_t kSmallest = 16;
    if (screen.width < kSmallest || screen.height < kSmallest) return std::nullopt;
    Size size = screen;
    if (screen.width > limit.width || screen.height > limit.height) {
        size = scaledToFit(screen, limit);
    }
    size.width &= ~1;
    size.height &= ~1;
    if (size.width < kSmallest || size.height < kSmallest) return std::nullopt;
    return size;
}

Rect fitInside(Size picture, Size area) {
    if (picture.width <= 0 || picture.height <= 0 || area.width <= 0 || area.height <= 0) {
        return {};
    }
    const Size size = scaledToFit(picture, area);
    return {(area.width - size.width) / 2, (area.height - size.height) / 2, std::max(size.width, 1),
            std::max(size.height, 1)};
}

}  // namespace jov::scrgrab
