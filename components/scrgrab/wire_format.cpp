// Building and reading the screen-sharing stream; see wire_format.h for the layout.
#include "wire_format.h"

#include <algorithm>

#include "platform/bytes/byte_order.h"

namespace jov::scrgrab {

std::vector<uint8_t> encodeHello(const Hello& hello) {
    std::vector<uint8_t> out(kHelloSize);
    std::copy(kMagic.begin(), kMagic.end(), out.begin());
    // Magic at bytes 0 to 3, version at 4 and 5, sharer number at 6 to 9, together filling
    // kHelloSize.
    putBe16(out, 4, kVersion);
    putBe32(out, 6, hello.sharerId);
    return out;
}

std::optional<Hello> decodeHello(std::span<const uint8_t> bytes) {
    // The size is checked first so the magic and version reads stay inside the span; bytes after
    // the tenth are ignored.
    if (bytes.size() < kHelloSize || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()) ||
        getBe16(bytes, 4) != kVersion) {
        return std::nullopt;
    }
    return Hello{getBe32(bytes, 6)};
}

std::vector<uint8_t> encodeFrame(FrameType type, std::span<const uint8_t> payload) {
    std::vector<uint8_t> out(kFrameHeadSize + payload.size());
    out[0] = static_cast<uint8_t>(type);
    // The length counts only the payload, not the five head bytes.
    putBe32(out, 1, static_cast<uint32_t>(payload.size()));
    std::copy(payload.begin(), payload.end(), out.begin() + kFrameHeadSize);
    return out;
}

std::vector<uint8_t> encodePicture(const PictureHead& head, std::span<const uint8_t> compressed) {
    std::vector<uint8_t> out(kFrameHeadSize + kPictureHeadSize + compressed.size());
    std::span<uint8_t> bytes(out);
    out[0] = static_cast<uint8_t>(FrameType::picture);
    // The frame length covers the picture head plus the compressed bytes: two compressed bytes
    // give 7.
    putBe32(bytes, 1, static_cast<uint32_t>(kPictureHeadSize + compressed.size()));
    putBe16(bytes, kFrameHeadSize, static_cast<uint16_t>(head.width));
    putBe16(bytes, kFrameHeadSize + 2, static_cast<uint16_t>(head.height));
    // Only bit 0 of the flags is written, and decodePicture reads only that bit.
    out[kFrameHeadSize + 4] = head.key ? 1 : 0;
    std::copy(compressed.begin(), compressed.end(),
              out.begin() + kFrameHeadSize + kPictureHeadSize);
    return out;
}

bool isUsablePictureSize(int32_t width, int32_t height) {
    // Sides must be even and within 16 to 1920 wide and 16 to 1080 high; 1280x720 passes, 1279x720
    // fails on evenness.
    return width >= kMinPictureSide && height >= kMinPictureSide && width <= kMaxPictureWidth &&
           height <= kMaxPictureHeight && width % 2 == 0 && height % 2 == 0;
}

std::optional<PictureView> decodePicture(std::span<const uint8_t> payload) {
    // Strictly more than the picture head is needed, so a picture with no compressed bytes is
    // refused.
    if (payload.size() <= kPictureHeadSize) return std::nullopt;
    PictureHead head{getBe16(payload, 0), getBe16(payload, 2), (payload[4] & 1) != 0};
    if (!isUsablePictureSize(head.width, head.height)) return std::nullopt;
    // The view points into payload, which must outlive it.
    return PictureView{head, payload.subspan(kPictureHeadSize)};
}

FrameReader::FrameReader(Start start, size_t maxPayload)
    : maxPayload_(maxPayload), expectHello_(start == Start::hello) {}

void FrameReader::fail(std::string why) {
    error_ = std::move(why);
    // Freeing the buffer is why pendingBytes() reads 0 after a failure; a non-empty error_ is what
    // marks the failed state.
    pending_.clear();
    pending_.shrink_to_fit();
    consumed_ = 0;
}

void FrameReader::append(std::span<const uint8_t> bytes) {
    if (failed() || bytes.empty()) return;
    // Drop what was handed out before growing, so the buffer holds at most one frame plus
    // the bytes of this call.
    if (consumed_ > 0) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(consumed_));
        consumed_ = 0;
    }
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    // The hello is decoded here rather than in next(), as soon as ten bytes have gathered; with
    // one-byte appends that is the tenth call.
    if (expectHello_ && !hello_ && pending_.size() >= kHelloSize) {
        hello_ = decodeHello(pending_);
        if (!hello_) {
            fail("not a screen-sharing stream (magic or version)");
            return;
        }
        // Marking the hello consumed makes next() start at the first frame head.
        consumed_ = kHelloSize;
    }
}

std::optional<Frame> FrameReader::next() {
    // With Start::hello nothing comes out until the hello is decoded, so frames sent before it
    // wait in the buffer.
    if (failed() || (expectHello_ && !hello_)) return std::nullopt;
    std::span<const uint8_t> rest = std::span<const uint8_t>(pending_).subspan(consumed_);
    if (rest.size() < kFrameHeadSize) return std::nullopt;
    const uint8_t type = rest[0];
    const uint32_t length = getBe32(rest, 1);
    // Valid types are the enum's 1 to 3; 0 and 4 fail.
    if (type < static_cast<uint8_t>(FrameType::picture) ||
        type > static_cast<uint8_t>(FrameType::keyRequest)) {
        fail("unknown frame type " + std::to_string(type));
        return std::nullopt;
    }
    // All head checks come before the wait for the payload, so a head announcing more than the
    // limit fails at once instead of buffering toward it.
    if (length > maxPayload_) {
        fail("frame of " + std::to_string(length) + " bytes is over the limit");
        return std::nullopt;
    }
    if (type != static_cast<uint8_t>(FrameType::picture) && length != 0) {
        fail("control frame with a payload");
        return std::nullopt;
    }
    // A frame whose payload is still partly missing leaves everything in place for the next call.
    if (rest.size() < kFrameHeadSize + length) return std::nullopt;
    // The payload is copied out, so the frame stays valid after a later append erases the consumed
    // bytes.
    Frame frame{static_cast<FrameType>(type),
                std::vector<uint8_t>(rest.begin() + kFrameHeadSize,
                                     rest.begin() + kFrameHeadSize + length)};
    // Consumed bytes stay in the buffer until the next append drops them.
    consumed_ += kFrameHeadSize + length;
    return frame;
}

}  // namespace jov::scrgrab
