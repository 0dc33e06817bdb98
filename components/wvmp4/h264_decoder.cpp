// libavcodec's H.264 decoder, one thread, low delay, bounded picture size.
#include "h264_decoder.h"

#include <cstring>

#include "include/wvmp4.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace jov::wvmp4 {

std::unique_ptr<H264Decoder> H264Decoder::open(int32_t width, int32_t height) {
    if (width < 16 || height < 16 || static_cast<int64_t>(width) * height > WVMP4_MAX_PIXELS) {
        return nullptr;
    }
    std::unique_ptr<H264Decoder> decoder(new H264Decoder(width, height));
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec) return nullptr;
    decoder->context_ = avcodec_alloc_context3(codec);
    decoder->frame_ = av_frame_alloc();
    decoder->packet_ = av_packet_alloc();
    if (!decoder->context_ || !decoder->frame_ || !decoder->packet_) return nullptr;
    decoder->context_->thread_count = 1;
    decoder->context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // Whatever a stream announces, the decoder never allocates for more than this.
    decoder->context_->max_pixels = WVMP4_MAX_PIXELS;
    if (avcodec_open2(decoder->context_, codec, nullptr) < 0) return nullptr;
    return decoder;
}

H264Decoder::~H264Decoder() {
    avcodec_free_context(&context_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

bool H264Decoder::decompress(const uint8_t* data, int32_t length, uint8_t* bgr, int32_t stride) {
    if (length <= 0) return false;
    padded_.assign(static_cast<size_t>(length) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(padded_.data(), data, static_cast<size_t>(length));
    av_packet_unref(packet_);
    packet_->data = padded_.data();
    packet_->size = length;
    if (avcodec_send_packet(context_, packet_) < 0) return false;
    bool pictured = false;
    // Low delay gives at most one picture per frame; drain anyway so nothing stays queued.
    while (avcodec_receive_frame(context_, frame_) >= 0) {
        pictured = converter_.frameToBgr(*frame_, bgr, width_, height_, stride);
        av_frame_unref(frame_);
    }
    return pictured;
}

}  // namespace jov::wvmp4
