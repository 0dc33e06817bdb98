// What a picture shown by a window or written to a file says of the synthetic camera's pattern:
// the frame number and capture time it carries, and how close it is (PSNR) to the frame the
// camera drew with that stamp. For tests and benchmarks of video across processes.
#pragma once

#include <QImage>

#include <optional>

#include "platform/camera/test_pattern.h"

namespace jov::testing {

struct PatternReading {
    camera::PatternStamp stamp;
    double psnr = 0;
};

// Nothing when the picture is null or shows no pattern.
std::optional<PatternReading> readPattern(const QImage& picture);

}  // namespace jov::testing
