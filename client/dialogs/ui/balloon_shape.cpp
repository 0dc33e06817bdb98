// The balloon tip's shape.
#include "client/dialogs/ui/balloon_shape.h"

namespace jov::client {

// For 100x60: a=90, b=int(21.2)=21 and c=int(31.8)=31. That gives textRect {24, 9, 86, 51},
// ellipse {10, 0, 100, 60} and a pointer tip at (0, 20).
BalloonShape balloonShape(int width, int height) {
    const int a = width - 10;
    const int b = static_cast<int>(height * 0.5 * kBalloonK);
    const int c = static_cast<int>(a * 0.5 * kBalloonK);
    BalloonShape shape;
    shape.textRect = {a / 2 - c + 10, height / 2 - b, a / 2 + c + 10, height / 2 + b};
    shape.ellipse = {10, 0, width, height};
    shape.pointer = {{{0, height / 2 - 10}, {15, height / 2 - 5}, {15, height / 2 + 5}}};
    return shape;
}

}  // namespace jov::client
