// The receiving side's use of the codec driver.
#include "video_decompressor.h"

namespace jov::video {

bool VideoDecompressor::useFor(const Wvmp4Format& input) {
    // Only width and height decide reuse, so opens_ counts real reopens and not format updates.
    if (handle_ && input_.width == input.width && input_.height == input.height) return true;
    close();
    handle_ = Wvmp4_OpenDecompressor("vidc", "div4", &input);
    if (!handle_) return false;
    ++opens_;
    input_ = input;
    // One packed BGR picture, whose row stride is width*3 as passed to the codec.
    output_.assign(static_cast<size_t>(input.width) * static_cast<size_t>(input.height) * 3, 0);
    return true;
}

void VideoDecompressor::close() {
    if (handle_) Wvmp4_CloseDecompressor(handle_);
    handle_ = nullptr;
    input_ = {};
    output_.clear();
    output_.shrink_to_fit();
}

bool VideoDecompressor::decompress(std::span<const uint8_t> data) {
    // output_ is also empty when the format has a zero width or height.
    if (!handle_ || output_.empty()) return false;
    return Wvmp4_Decompress(handle_, data.data(), static_cast<int32_t>(data.size()), output_.data(),
                            input_.width * 3) == 1;
}

JovPicture VideoDecompressor::picture() const {
    // Points into output_, so the picture is valid only until the next decompress, close or
    // reopen.
    return JovPicture{output_.data(), input_.width, input_.height, input_.width * 3};
}

}  // namespace jov::video
