// Owning handles for libavcodec's and libavformat's objects, freed by their own functions.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>

namespace jov::wvrecord {

// Each deleter is called by unique_ptr only for a non-null pointer; the free function nulls its
// own copy of the pointer, not the handle's.
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
// avformat_close_input also closes the context's I/O, so InputHandle suits contexts opened for
// reading.
struct InputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};

using CodecHandle = std::unique_ptr<AVCodecContext, CodecFreer>;
using PacketHandle = std::unique_ptr<AVPacket, PacketFreer>;
using FrameHandle = std::unique_ptr<AVFrame, FrameFreer>;
using InputHandle = std::unique_ptr<AVFormatContext, InputCloser>;

}  // namespace jov::wvrecord
