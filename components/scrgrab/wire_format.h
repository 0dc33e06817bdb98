// The screen-sharing stream between a sharer and a viewer, over TCP. The sharer connects to the
// viewer's screen port and opens with a hello; after it both sides send frames.
//
//   hello    "JSCR" magic, version u16, sharer's user number u32            (10 bytes, once)
//   frame    type u8, payload length u32, payload                          (5 + length bytes)
//
//   type 1   picture (sharer -> viewer): width u16, height u16, flags u8 (bit 0: key frame),
//            then the compressed picture (H.264, one access unit)
//   type 2   stop (sharer -> viewer, empty): sharing has ended; the sharer closes next
//   type 3   key request (viewer -> sharer, empty): the viewer cannot decode what comes and
//            needs a key frame
//
// Every number is big-endian. A frame of an unknown type, a payload over kMaxPayload or a
// picture of an unusable size damages the stream: the reader stops and the link is closed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace jov::scrgrab {

constexpr std::array<uint8_t, 4> kMagic = {'J', 'S', 'C', 'R'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHelloSize = 10;
constexpr size_t kFrameHeadSize = 5;
constexpr size_t kPictureHeadSize = 5;
// A key frame of a busy 1920x1080 screen at the screen tuning stays far below this.
constexpr size_t kMaxPayload = 4 * 1024 * 1024;
constexpr int32_t kMaxPictureWidth = 1920;
constexpr int32_t kMaxPictureHeight = 1080;
constexpr int32_t kMinPictureSide = 16;

enum class FrameType : uint8_t { picture = 1, stop = 2, keyRequest = 3 };

struct Hello {
    uint32_t sharerId = 0;
};

struct Frame {
    FrameType type = FrameType::stop;
    std::vector<uint8_t> payload;
};

struct PictureHead {
    int32_t width = 0;
    int32_t height = 0;
    bool key = false;
};

// A picture frame's payload seen in place: its head and the compressed bytes after it.
struct PictureView {
    PictureHead head;
    std::span<const uint8_t> compressed;
};

std::vector<uint8_t> encodeHello(const Hello& hello);
std::optional<Hello> decodeHello(std::span<const uint8_t> bytes);

// A whole frame, head and payload.
std::vector<uint8_t> encodeFrame(FrameType type, std::span<const uint8_t> payload = {});
std::vector<uint8_t> encodePicture(const PictureHead& head, std::span<const uint8_t> compressed);
// Nothing for a payload too short or a size the receiver does not take: sides from
// kMinPictureSide up to kMaxPictureWidth x kMaxPictureHeight, both even.
std::optional<PictureView> decodePicture(std::span<const uint8_t> payload);
bool isUsablePictureSize(int32_t width, int32_t height);

// Cuts a byte stream into frames, optionally after a hello. Bytes are kept only as they
// arrive: a length announced in a head is checked against the limit, never allocated.
class FrameReader {
  public:
    enum class Start { hello, frames };
    explicit FrameReader(Start start, size_t maxPayload = kMaxPayload);

    // Takes the next bytes of the stream (nothing once it has failed).
    void append(std::span<const uint8_t> bytes);
    // The hello once it has come (Start::hello).
    const std::optional<Hello>& hello() const { return hello_; }
    // The next whole frame, or nothing when more bytes are needed or the stream failed.
    std::optional<Frame> next();
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    // Bytes held waiting for the rest of a frame.
    size_t pendingBytes() const { return pending_.size() - consumed_; }

  private:
    void fail(std::string why);

    size_t maxPayload_;
    bool expectHello_;
    std::optional<Hello> hello_;
    std::vector<uint8_t> pending_;
    size_t consumed_ = 0;  // bytes at the front of pending_ already handed out
    std::string error_;
};

}  // namespace jov::scrgrab
