// VideoDecompressor: one endpoint's open decoder, opened for the size its member's key frames
// announce, and the picture it last produced. Used only by the endpoint's receive thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "jov_window.h"
#include "wvmp4.h"

namespace jov::video {

class VideoDecompressor {
  public:
    VideoDecompressor() = default;
    ~VideoDecompressor() { close(); }
    VideoDecompressor(const VideoDecompressor&) = delete;
    VideoDecompressor& operator=(const VideoDecompressor&) = delete;

    // Keeps the open decoder when its input has this width and height (a new compression
    // code alone changes nothing); otherwise closes it and opens one for `input`.
    bool useFor(const Wvmp4Format& input);
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    // The format the decoder was opened for; all zero while closed.
    const Wvmp4Format& inputFormat() const { return input_; }

    // Decodes one frame into the picture; false when closed or the codec gives no picture.
    bool decompress(std::span<const uint8_t> data);
    JovPicture picture() const;

    // How many times a decoder was opened (a test's view of reopening).
    uint32_t opens() const { return opens_; }

  private:
    Wvmp4Decompressor* handle_ = nullptr;
    Wvmp4Format input_{};
    std::vector<uint8_t> output_;  // width x height BGR
    uint32_t opens_ = 0;
};

}  // namespace jov::video
