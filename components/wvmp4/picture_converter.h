// Colour conversion and scaling between the engine's BGR pictures and the codec's planar YUV,
// on libswscale. One converter per direction, reused while the sizes stay the same.
#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

struct SwsContext;

namespace jov::wvmp4 {

class PictureConverter {
  public:
    PictureConverter() = default;
    ~PictureConverter();
    PictureConverter(const PictureConverter&) = delete;
    PictureConverter& operator=(const PictureConverter&) = delete;

    // BGR (top row first) into a YUV frame that already has its size, format and buffers.
    bool bgrToFrame(const uint8_t* bgr, int32_t width, int32_t height, int32_t stride,
                    AVFrame& frame);
    // A decoded frame into BGR of the given size (scaled when the sizes differ).
    bool frameToBgr(const AVFrame& frame, uint8_t* bgr, int32_t width, int32_t height,
                    int32_t stride);

  private:
    SwsContext* context_ = nullptr;
};

}  // namespace jov::wvmp4
