// The sending side's use of the codec driver.
#include "video_compressor.h"

namespace jov::video {

// Closing first means a reopen never leaves the earlier codec handle open. The output buffer is
// sized once from the codec's largest compressed frame, so compress never has to grow it.
bool VideoCompressor::open(const CaptureFormat& input) {
    close();
    handle_ = Wvmp4_OpenCompressor("vidc", "div4", input.width, input.height);
    if (!handle_) return false;
    input_ = input;
    Wvmp4_GetCompressedFormat(handle_, &output_);
    buffer_.assign(static_cast<size_t>(Wvmp4_MaxCompressedSize(handle_)), 0);
    return true;
}

void VideoCompressor::close() {
    if (!handle_) return;
    if (started_) Wvmp4_EndSequence(handle_);
    started_ = false;
    Wvmp4_CloseCompressor(handle_);
    handle_ = nullptr;
    output_ = {};
    buffer_.clear();
    buffer_.shrink_to_fit();
}

void VideoCompressor::restartSequence() {
    if (!handle_) return;
    if (started_) Wvmp4_EndSequence(handle_);
    // started_ is true only when the codec accepts the new sequence; otherwise compress refuses
    // every frame until the next restart succeeds.
    started_ = Wvmp4_BeginSequence(handle_) == 1;
    frameInSequence_ = 0;
}

std::optional<VideoCompressor::Compressed> VideoCompressor::compress(
    std::span<const uint8_t> pixels) {
    // For example, a 320x240 format needs at least 320*240*3 = 230400 bytes.
    if (!handle_ || !started_ || buffer_.empty() || pixels.size() < input_.imageBytes()) {
        return std::nullopt;
    }
    int32_t length = 0;
    int key = 0;
    if (Wvmp4_Compress(handle_, pixels.data(), input_.width * 3, buffer_.data(),
                       static_cast<int32_t>(buffer_.size()), &length, &key) != 1) {
        return std::nullopt;
    }
    // Counts only successful compressions since the last restart.
    ++frameInSequence_;
    // The span points into buffer_, so the next compression overwrites it and close frees it.
    return Compressed{std::span<const uint8_t>(buffer_.data(), static_cast<size_t>(length)),
                      key == 1};
}

}  // namespace jov::video
