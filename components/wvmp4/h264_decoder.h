// H.264 decompressor on libavcodec's own decoder, giving BGR pictures of a fixed size.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "picture_converter.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace jov::wvmp4 {

class H264Decoder {
  public:
    // Null when the size is unusable; pictures come out at width x height.
    static std::unique_ptr<H264Decoder> open(int32_t width, int32_t height);
    ~H264Decoder();

    // One compressed frame in, one picture out; false when no picture results.
    bool decompress(const uint8_t* data, int32_t length, uint8_t* bgr, int32_t stride);

  private:
    H264Decoder(int32_t width, int32_t height) : width_(width), height_(height) {}

    int32_t width_, height_;
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::vector<uint8_t> padded_;  // input with the zeroed tail the parser may read
    PictureConverter converter_;
};

}  // namespace jov::wvmp4
