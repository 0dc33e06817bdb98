// Scale-to-fit arithmetic: the size a captured screen is sent at, and where a picture goes
// inside a viewer's window. Both keep the aspect ratio.
#pragma once

#include <cstdint>
#include <optional>

namespace jov::scrgrab {

struct Size {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The screen scaled down (never up) to fit `limit`, with even sides as the codec needs; an odd
// side loses a pixel. Nothing for a screen too small to send (a side under 16 pixels).
std::optional<Size> sendingSize(Size screen, Size limit = {1920, 1080});

// The largest rectangle of the picture's aspect inside `area`, centred. Empty for empty sizes.
Rect fitInside(Size picture, Size area);

}  // namespace jov::scrgrab
