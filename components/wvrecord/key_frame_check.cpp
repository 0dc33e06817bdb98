// One frame through libavcodec's H.264 decoder.
#include "key_frame_check.h"

#include <cstring>

#include "av_handles.h"

namespace jov::wvrecord {

// Each call builds a fresh decoder, so nothing left over from an earlier frame can help this one
// decode.
bool keyFrameDecodes(std::span<const uint8_t> frame, PictureSize size) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec || frame.empty()) return false;
    CodecHandle context(avcodec_alloc_context3(codec));
    PacketHandle packet(av_packet_alloc());
    FrameHandle picture(av_frame_alloc());
    if (!context || !packet || !picture) return false;
    // Frame threads would hold pictures back across packets, and so would a decoder that is not
    // low-delay; one thread and low delay let this single packet yield its picture.
    context->thread_count = 1;
    // A damaged picture is no picture here.
    context->err_recognition = AV_EF_EXPLODE | AV_EF_CRCCHECK | AV_EF_BITSTREAM;
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return false;
    if (av_new_packet(packet.get(), static_cast<int>(frame.size())) < 0) return false;
    std::memcpy(packet->data, frame.data(), frame.size());
    packet->flags |= AV_PKT_FLAG_KEY;
    if (avcodec_send_packet(context.get(), packet.get()) < 0) return false;
    // Sending null starts draining, so a picture still held in the decoder is released to
    // receive_frame.
    avcodec_send_packet(context.get(), nullptr);
    if (avcodec_receive_frame(context.get(), picture.get()) < 0) return false;
    // The frame must decode, match the header's size, be flagged a key frame and carry no
    // corruption or error flags; a header saying 640x480 with a picture decoding at 320x240 is
    // refused.
    return picture->width == size.width && picture->height == size.height && picture->key_frame &&
           !(picture->flags & AV_FRAME_FLAG_CORRUPT) && picture->decode_error_flags == 0;
}

}  // namespace jov::wvrecord
