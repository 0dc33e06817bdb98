// libswscale wrapper: BGR24 <-> the codec's pixel format, bilinear when sizes differ.
#include "picture_converter.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace jov::wvmp4 {

// sws_freeContext accepts null, so a converter that never converted is destroyed without trouble.
PictureConverter::~PictureConverter() {
    sws_freeContext(context_);
}

bool PictureConverter::bgrToFrame(const uint8_t* bgr, int32_t width, int32_t height, int32_t stride,
                                  AVFrame& frame) {
    // sws_getCachedContext returns the same context while the parameters match, and replaces it
    // when they change. The source is the caller's size, the target the frame's even size, so an
    // odd width is scaled.
    context_ = sws_getCachedContext(context_, width, height, AV_PIX_FMT_BGR24, frame.width,
                                    frame.height, static_cast<AVPixelFormat>(frame.format),
                                    SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!context_) return false;
    // Packed BGR uses a single plane; the other entries stay null.
    const uint8_t* source[4] = {bgr, nullptr, nullptr, nullptr};
    const int sourceStride[4] = {stride, 0, 0, 0};
    // sws_scale returns the number of output rows written, so a result above zero means success.
    return sws_scale(context_, source, sourceStride, 0, height, frame.data, frame.linesize) > 0;
}

bool PictureConverter::frameToBgr(const AVFrame& frame, uint8_t* bgr, int32_t width, int32_t height,
                                  int32_t stride) {
    // Decoded frames may differ from the requested size; the bilinear scaling covers that.
    context_ = sws_getCachedContext(context_, frame.width, frame.height,
                                    static_cast<AVPixelFormat>(frame.format), width, height,
                                    AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!context_) return false;
    uint8_t* target[4] = {bgr, nullptr, nullptr, nullptr};
    const int targetStride[4] = {stride, 0, 0, 0};
    return sws_scale(context_, frame.data, frame.linesize, 0, frame.height, target, targetStride) >
           0;
}

}  // namespace jov::wvmp4
