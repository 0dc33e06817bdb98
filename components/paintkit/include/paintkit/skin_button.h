// The record of one drawn skin button: what the button set hit-tests and what the skin painter
// draws. Plain data without Qt, so the button logic is tested without a screen.
#pragma once

#include <cstdint>
#include <string>

namespace paintkit {

// Image states of a push button; its images sit side by side in the button strip in this order.
enum ImageState : int { kStateNormal = 0, kStateHover = 1, kStatePressed = 2 };

// Kinds: a push button whose hover and pressed images are copied from the strip, or a button
// the painter draws with an on/off value (tabs, mute toggles).
enum ButtonKind : int { kPushButton = 0, kOnOffButton = 1 };

struct SkinButton {
    // Window rectangle; right and bottom are exclusive.
    int left = 0, top = 0, right = 0, bottom = 0;
    // Top-left corner of the button's first image in the button strip.
    int sourceX = 0, sourceY = 0;
    // Hit types 0 to 2 take part in hit-testing (every laid-out button has 1).
    int hitType = 0;
    int id = 0;
    uint32_t colour = 0;  // 0x00BBGGRR
    int state = kStateNormal;
    std::string tooltip;  // UTF-8; the widget shows it as is
    int kind = kPushButton;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    // Strip position of image `index` (an image state, or 0/1 for off/on).
    int imageX(int index) const { return sourceX + width() * index; }
};

}  // namespace paintkit
