// One frame through libavcodec's H.264 decoder.
#include "key_frame_check.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>
#include <memory>

namespace jov::wvrecord {
namespace {

struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

}  // namespace

bool keyFrameDecodes(std::span<const uint8_t> frame, PictureSize size) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec || frame.empty()) return false;
    std::unique_ptr<AVCodecContext, CodecFreer> context(avcodec_alloc_context3(codec));
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> picture(av_frame_alloc());
    if (!context || !packet || !picture) return false;
    context->thread_count = 1;
    // A damaged picture is no picture here.
    context->err_recognition = AV_EF_EXPLODE | AV_EF_CRCCHECK | AV_EF_BITSTREAM;
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return false;
    if (av_new_packet(packet.get(), static_cast<int>(frame.size())) < 0) return false;
    std::memcpy(packet->data, frame.data(), frame.size());
    packet->flags |= AV_PKT_FLAG_KEY;
    if (avcodec_send_packet(context.get(), packet.get()) < 0) return false;
    avcodec_send_packet(context.get(), nullptr);
    if (avcodec_receive_frame(context.get(), picture.get()) < 0) return false;
    return picture->width == size.width && picture->height == size.height && picture->key_frame &&
           !(picture->flags & AV_FRAME_FLAG_CORRUPT) && picture->decode_error_flags == 0;
}

}  // namespace jov::wvrecord
