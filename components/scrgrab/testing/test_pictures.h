// Pictures for the screen-sharing tests and benchmarks: a desktop-like page of text with a
// number on it, noise that no codec can squeeze, and PSNR between two BGR888 images.
#pragma once

#include <QImage>

#include <cstdint>

namespace jov::scrgrab::testing {

// A window-like page: title bar, lines of small text, a coloured block and `number` large.
QImage textPicture(int width, int height, int number);
// Random pixels, different for every seed.
QImage noisePicture(int width, int height, uint32_t seed);
// PSNR of `picture` against `reference` scaled (smoothly) to its size, over BGR samples.
double psnrAgainst(const QImage& reference, const QImage& picture);

}  // namespace jov::scrgrab::testing
