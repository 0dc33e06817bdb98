// libx264 through libavcodec's send/receive API; see h264_encoder.h for the tuning.
#include "h264_encoder.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "include/wvmp4.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace jov::wvmp4 {
namespace {

constexpr int kPenaltyStep = 6;  // about half the bits per step
constexpr int kWorstQuality = 51;
// Beyond this a frame budget means nothing to the rate model (and its bit count overflows).
constexpr int32_t kLargestFrameBudget = 64 * 1024 * 1024;

}  // namespace

std::unique_ptr<H264Encoder> H264Encoder::open(int32_t width, int32_t height,
                                               EncoderTuning tuning) {
    if (width < 16 || height < 16 || static_cast<int64_t>(width) * height > WVMP4_MAX_PIXELS) {
        return nullptr;
    }
    if (tuning.frameBudgetBytes < 1000 || tuning.frameBudgetBytes > kLargestFrameBudget ||
        tuning.framesPerSecond < 1 || tuning.framesPerSecond > 120 || tuning.quality < 0 ||
        tuning.quality > kWorstQuality) {
        return nullptr;
    }
    std::unique_ptr<H264Encoder> encoder(new H264Encoder(width, height, tuning));
    if (!encoder->openCodec()) return nullptr;
    return encoder;
}

H264Encoder::~H264Encoder() {
    closeCodec();
}

int H264Encoder::currentQuality() const {
    return std::min(tuning_.quality + qualityPenalty_, kWorstQuality);
}

bool H264Encoder::openCodec() {
    closeCodec();
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) return false;
    context_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!context_ || !frame_ || !packet_) return false;

    // 4:2:0 needs even sizes; an odd camera size loses its last row or column.
    context_->width = width_ & ~1;
    context_->height = height_ & ~1;
    context_->pix_fmt = AV_PIX_FMT_YUV420P;
    context_->time_base = AVRational{1, tuning_.framesPerSecond};
    context_->framerate = AVRational{tuning_.framesPerSecond, 1};
    context_->max_b_frames = 0;
    context_->gop_size = 600;  // the engine asks for key frames; this is only a backstop
    context_->thread_count = 1;
    const int32_t budgetBits = tuning_.frameBudgetBytes * 8;
    context_->rc_buffer_size = budgetBits;
    context_->rc_max_rate = static_cast<int64_t>(budgetBits) * tuning_.framesPerSecond;
    const int quality = currentQuality();
    av_opt_set(context_->priv_data, "preset", "veryfast", 0);
    av_opt_set(context_->priv_data, "tune", "zerolatency", 0);
    av_opt_set(context_->priv_data, "crf", std::to_string(quality).c_str(), 0);
    av_opt_set(context_->priv_data, "forced-idr", "1", 0);
    av_opt_set(context_->priv_data, "x264-params", "rc-lookahead=0:sync-lookahead=0", 0);
    if (avcodec_open2(context_, codec, nullptr) < 0) return false;

    frame_->format = context_->pix_fmt;
    frame_->width = context_->width;
    frame_->height = context_->height;
    return av_frame_get_buffer(frame_, 0) >= 0;
}

void H264Encoder::closeCodec() {
    avcodec_free_context(&context_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

void H264Encoder::beginSequence() {
    inSequence_ = true;
    keyRequested_ = true;
    if (qualityPenalty_ > 0) {
        // A fresh encoder at a little better quality; it starts with a key frame anyway.
        qualityPenalty_ = std::max(0, qualityPenalty_ - 2);
        openCodec();
    }
}

bool H264Encoder::encodeOnce(bool forceKey) {
    if (!context_) return false;
    if (av_frame_make_writable(frame_) < 0) return false;
    frame_->pts = nextPts_++;
    frame_->pict_type = forceKey ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(context_, frame_) < 0) return false;
    av_packet_unref(packet_);
    return avcodec_receive_packet(context_, packet_) >= 0 && packet_->size > 0;
}

bool H264Encoder::compress(const uint8_t* bgr, int32_t stride, uint8_t* out, int32_t capacity,
                           Output& result) {
    if (!inSequence_ || !context_) return false;
    // Convert once; the frame's pixels stay valid for the retries below.
    if (av_frame_make_writable(frame_) < 0) return false;
    if (!converter_.bgrToFrame(bgr, width_, height_, stride, *frame_)) return false;
    bool forceKey = keyRequested_;
    while (true) {
        if (!encodeOnce(forceKey)) return false;
        if (packet_->size <= capacity) break;
        // Too big for a record: restart the codec at lower quality and send this picture as
        // a key frame, which the receiver can always start from.
        if (currentQuality() == kWorstQuality) {
            return false;
        }
        qualityPenalty_ += kPenaltyStep;
        AVFrame* keep = av_frame_clone(frame_);
        if (!keep || !openCodec()) {
            av_frame_free(&keep);
            return false;
        }
        av_frame_free(&frame_);
        frame_ = keep;
        forceKey = true;
    }
    keyRequested_ = false;
    std::memcpy(out, packet_->data, static_cast<size_t>(packet_->size));
    result.length = packet_->size;
    result.key = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
    return true;
}

}  // namespace jov::wvmp4
