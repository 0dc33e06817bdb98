// VideoCompressor: the open codec for the capture format, its output buffer and the running
// sequence. Not locked: the engine's sending lock guards every use, so closing never overlaps
// a compression.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "wvmp4.h"

namespace jov::video {

// The capture format: 24-bit BGR, top row first, rows packed.
struct CaptureFormat {
    int32_t width = 0;
    int32_t height = 0;
    size_t imageBytes() const {
        return static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    }
    bool operator==(const CaptureFormat&) const = default;
};

class VideoCompressor {
  public:
    VideoCompressor() = default;
    ~VideoCompressor() { close(); }
    VideoCompressor(const VideoCompressor&) = delete;
    VideoCompressor& operator=(const VideoCompressor&) = delete;

    // Closes whatever is open, then opens handler "div4" for the format. False leaves the
    // compressor closed, and every later compression fails.
    bool open(const CaptureFormat& input);
    // Ends the sequence and closes the codec; nothing when closed.
    void close();
    bool isOpen() const { return handle_ != nullptr; }

    // Ends the running sequence, if any, and begins one whose first frame is a key frame.
    void restartSequence();

    struct Compressed {
        std::span<const uint8_t> data;  // valid until the next compression
        bool key = false;
    };
    // Compresses one captured frame; nothing when there is no started sequence, the frame is
    // shorter than the format says, or the codec fails.
    std::optional<Compressed> compress(std::span<const uint8_t> pixels);

    // The compressed format (size and compression code) for key records.
    const Wvmp4Format& outputFormat() const { return output_; }
    uint32_t frameInSequence() const { return frameInSequence_; }

  private:
    Wvmp4Compressor* handle_ = nullptr;
    CaptureFormat input_;
    Wvmp4Format output_{};
    std::vector<uint8_t> buffer_;  // the codec's largest frame, reused for every frame
    bool started_ = false;
    uint32_t frameInSequence_ = 0;
};

}  // namespace jov::video
