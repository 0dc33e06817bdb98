// The balloon tip's shape: an ellipse with a pointer on its left, and the text rectangle whose
// corners lie on the ellipse. Integer arithmetic exactly as the balloon is laid out.
#pragma once

#include <array>

namespace jov::client {

// Slightly above 1/sqrt(2); the balloon's layout uses this value.
inline constexpr double kBalloonK = 0.7071085623775818;
inline constexpr int kBalloonWidth = 100, kBalloonHeight = 60;

// Right and bottom exclusive.
struct BalloonRect {
    int left, top, right, bottom;
    bool operator==(const BalloonRect&) const = default;
};
struct BalloonPoint {
    int x, y;
    bool operator==(const BalloonPoint&) const = default;
};

struct BalloonShape {
    BalloonRect textRect;
    BalloonRect ellipse;                  // the ellipse fills this rectangle
    std::array<BalloonPoint, 3> pointer;  // a triangle pointing left
};

BalloonShape balloonShape(int width, int height);

// A text narrower than the text rectangle is drawn on one line; a wider one is wrapped.
inline bool balloonTextFitsOnOneLine(int textWidth, const BalloonRect& textRect) {
    return textWidth < textRect.right - textRect.left;
}

}  // namespace jov::client
