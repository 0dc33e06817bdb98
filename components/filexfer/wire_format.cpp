// Frame layouts of the file-transfer wire and the incremental reader.
#include "wire_format.h"

#include <algorithm>

#include "platform/bytes/byte_order.h"

namespace jov::filexfer {

namespace {

// Allocates the header plus the payload. Byte 0 is the type and bytes 1 to 4 the payload length,
// big-endian; callers write the payload from kFrameHeaderSize on.
Bytes frame(FrameType type, size_t payloadSize) {
    Bytes out(kFrameHeaderSize + payloadSize);
    out[0] = static_cast<uint8_t>(type);
    putBe32(out, 1, static_cast<uint32_t>(payloadSize));
    return out;
}

// The high 32 bits go first, so 0x0000000100000002 is written as 00 00 00 01 00 00 00 02.
void putBe64(std::span<uint8_t> out, size_t at, uint64_t v) {
    putBe32(out, at, static_cast<uint32_t>(v >> 32));
    putBe32(out, at + 4, static_cast<uint32_t>(v));
}

uint64_t getBe64(std::span<const uint8_t> in, size_t at) {
    return (static_cast<uint64_t>(getBe32(in, at)) << 32) | getBe32(in, at + 4);
}

// The payload is the 16-bit index, then one reason byte when a reason is given, so cancel frames
// carry 3 bytes and received frames 2.
Bytes indexAndReason(FrameType type, FileIndex index, std::optional<Reason> reason) {
    Bytes out = frame(type, reason ? 3 : 2);
    putBe16(out, kFrameHeaderSize, index);
    if (reason) out[kFrameHeaderSize + 2] = static_cast<uint8_t>(*reason);
    return out;
}

// Only values from Reason::byUser to Reason::hashMismatch inclusive are accepted, so the enum
// values between them must stay contiguous.
std::optional<Reason> reasonFrom(uint8_t value) {
    if (value < static_cast<uint8_t>(Reason::byUser) ||
        value > static_cast<uint8_t>(Reason::hashMismatch)) {
        return std::nullopt;
    }
    return static_cast<Reason>(value);
}

// The payload holds the sender id (4 bytes) and the file count (2), then for each file its size
// (8), name length (2) and name bytes. One file named "a.txt" gives 6 + 10 + 5 = 21 bytes.
std::optional<Offer> decodeOffer(std::span<const uint8_t> p) {
    if (p.size() < 6 || p.size() > kMaxOfferPayload) return std::nullopt;
    Offer offer;
    offer.senderId = getBe32(p, 0);
    const size_t count = getBe16(p, 4);
    // An offer with no files, or with more than kMaxFilesPerOffer, is rejected.
    if (count == 0 || count > kMaxFilesPerOffer) return std::nullopt;
    size_t at = 6;
    for (size_t i = 0; i < count; ++i) {
        // at never passes p.size(), so the subtraction cannot wrap. It checks that a whole 10-byte
        // file header remains.
        if (p.size() - at < 10) return std::nullopt;
        OfferedFile file;
        file.size = getBe64(p, at);
        const size_t nameBytes = getBe16(p, at + 8);
        at += 10;
        // The name length is bounded both by kMaxOfferedNameBytes and by the bytes left.
        if (nameBytes > kMaxOfferedNameBytes || p.size() - at < nameBytes) return std::nullopt;
        file.name.assign(p.begin() + at, p.begin() + at + nameBytes);
        at += nameBytes;
        offer.files.push_back(std::move(file));
    }
    // Trailing bytes after the last file make the whole offer invalid.
    if (at != p.size()) return std::nullopt;
    return offer;
}

}  // namespace

Bytes encodeHello() {
    // The magic comes first, then the 16-bit version at offset 4; FrameReader checks both before
    // any frame.
    Bytes out(kHelloSize);
    std::copy(kMagic.begin(), kMagic.end(), out.begin());
    putBe16(out, 4, kVersion);
    return out;
}

Bytes encodeOffer(const Offer& offer) {
    // Sized to match exactly what decodeOffer parses: 6 bytes, plus 10 and the name's length for
    // each file.
    size_t payload = 6;
    for (const auto& file : offer.files) payload += 10 + file.name.size();
    Bytes out = frame(FrameType::offer, payload);
    // p views only the payload, so the offsets below match those in decodeOffer.
    std::span<uint8_t> p(out.data() + kFrameHeaderSize, payload);
    putBe32(p, 0, offer.senderId);
    putBe16(p, 4, static_cast<uint16_t>(offer.files.size()));
    size_t at = 6;
    for (const auto& file : offer.files) {
        putBe64(p, at, file.size);
        putBe16(p, at + 8, static_cast<uint16_t>(file.name.size()));
        std::copy(file.name.begin(), file.name.end(), p.begin() + at + 10);
        at += 10 + file.name.size();
    }
    return out;
}

Bytes encodeAccept() {
    return frame(FrameType::accept, 0);
}

Bytes encodeDecline(Reason reason) {
    Bytes out = frame(FrameType::decline, 1);
    out[kFrameHeaderSize] = static_cast<uint8_t>(reason);
    return out;
}

Bytes encodeData(FileIndex index, std::span<const uint8_t> bytes) {
    // The index is followed by the chunk bytes; decode rejects a data frame without at least one
    // chunk byte.
    Bytes out = frame(FrameType::data, 2 + bytes.size());
    putBe16(out, kFrameHeaderSize, index);
    std::copy(bytes.begin(), bytes.end(), out.begin() + kFrameHeaderSize + 2);
    return out;
}

// The span's extent fixes the hash at kHashBytes, the exact size that decode demands.
Bytes encodeEnd(FileIndex index, std::span<const uint8_t, kHashBytes> hash) {
    Bytes out = frame(FrameType::end, 2 + kHashBytes);
    putBe16(out, kFrameHeaderSize, index);
    std::copy(hash.begin(), hash.end(), out.begin() + kFrameHeaderSize + 2);
    return out;
}

Bytes encodeCancel(FileIndex index, Reason reason) {
    return indexAndReason(FrameType::cancel, index, reason);
}

Bytes encodeReceived(FileIndex index) {
    return indexAndReason(FrameType::received, index, std::nullopt);
}

// Gives the largest payload each type may carry, and nullopt for a byte that names no type.
// FrameReader uses it to reject a frame from its header alone.
std::optional<size_t> maxPayload(uint8_t type) {
    switch (static_cast<FrameType>(type)) {
        case FrameType::offer:
            return kMaxOfferPayload;
        case FrameType::accept:
            return 0;
        case FrameType::decline:
            return 1;
        case FrameType::data:
            return 2 + kChunkBytes;
        case FrameType::end:
            return 2 + kHashBytes;
        case FrameType::cancel:
            return 3;
        case FrameType::received:
            return 2;
    }
    return std::nullopt;
}

// GCC 12 with the sanitizers takes the variant's other alternatives for uninitialized when one
// is moved into the optional; the code is sound.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
std::optional<Message> decode(const Frame& frame) {
    const std::span<const uint8_t> p(frame.payload);
    const auto limit = maxPayload(static_cast<uint8_t>(frame.type));
    // The size is checked against the type's limit before any field is read; an unknown type
    // yields nullopt.
    if (!limit || p.size() > *limit) return std::nullopt;
    switch (frame.type) {
        case FrameType::offer:
            if (auto offer = decodeOffer(p)) return Message{std::move(*offer)};
            return std::nullopt;
        case FrameType::accept:
            return Message{AcceptMessage{}};
        case FrameType::decline:
            if (p.size() != 1) return std::nullopt;
            if (auto reason = reasonFrom(p[0])) return Message{DeclineMessage{*reason}};
            return std::nullopt;
        case FrameType::data:
            if (p.size() < 3) return std::nullopt;  // an empty chunk carries nothing
            // The chunk is the payload after the 2-byte index.
            return Message{DataMessage{getBe16(p, 0), p.subspan(2)}};
        case FrameType::end: {
            if (p.size() != 2 + kHashBytes) return std::nullopt;
            EndMessage end{getBe16(p, 0), {}};
            std::copy(p.begin() + 2, p.end(), end.hash.begin());
            return Message{end};
        }
        case FrameType::cancel:
            if (p.size() != 3) return std::nullopt;
            // The reason is the third byte, after the index.
            if (auto reason = reasonFrom(p[2]))
                return Message{CancelMessage{getBe16(p, 0), *reason}};
            return std::nullopt;
        case FrameType::received:
            if (p.size() != 2) return std::nullopt;
            return Message{ReceivedMessage{getBe16(p, 0)}};
    }
    return std::nullopt;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void FrameReader::append(std::span<const uint8_t> bytes) {
    // After a failure, further input is dropped.
    if (failed()) return;
    // Consumed bytes are removed only here, before new data is added, so next() can keep advancing
    // start_ without moving memory.
    compact();
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void FrameReader::compact() {
    if (start_ == 0) return;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
}

std::optional<Frame> FrameReader::next() {
    if (failed()) return std::nullopt;
    // held is the unread part of the buffer; start_ marks where the previous frame ended.
    const std::span<const uint8_t> held(buffer_.data() + start_, buffer_.size() - start_);
    if (helloPending_) {
        // Judge the magic as soon as its bytes are here, so a stranger is dropped at once.
        const size_t magicHeld = std::min(held.size(), kMagic.size());
        // When only part of the magic has arrived, just those bytes are compared, so a wrong first
        // byte fails at once.
        if (!std::equal(held.begin(), held.begin() + magicHeld, kMagic.begin())) {
            error_ = "not a file-transfer connection";
            return std::nullopt;
        }
        // The magic has matched so far, but the version has not arrived yet.
        if (held.size() < kHelloSize) return std::nullopt;
        if (getBe16(held, 4) != kVersion) {
            error_ = "unsupported version " + std::to_string(getBe16(held, 4));
            return std::nullopt;
        }
        helloPending_ = false;
        start_ += kHelloSize;
        // With the hello consumed, goes on to a frame that may already be buffered from the same
        // input.
        return next();
    }
    if (held.size() < 1) return std::nullopt;
    // The type byte alone decides validity, so an unknown type fails before its length arrives.
    const auto limit = maxPayload(held[0]);
    if (!limit) {
        error_ = "unknown frame type " + std::to_string(held[0]);
        return std::nullopt;
    }
    if (held.size() < kFrameHeaderSize) return std::nullopt;
    const uint32_t length = getBe32(held, 1);
    // An oversized length is refused from the header alone, before any of its payload is buffered.
    if (length > *limit) {
        error_ = "frame of type " + std::to_string(held[0]) + " claims " + std::to_string(length) +
                 " bytes";
        return std::nullopt;
    }
    // held.size() is at least kFrameHeaderSize here, so the subtraction cannot wrap; this waits
    // for the full payload.
    if (held.size() - kFrameHeaderSize < length) return std::nullopt;
    Frame frame{static_cast<FrameType>(held[0]),
                Bytes(held.begin() + kFrameHeaderSize, held.begin() + kFrameHeaderSize + length)};
    // Frames come out one per call; a nullopt return means either that more bytes are needed or
    // that error_ was set.
    start_ += kFrameHeaderSize + length;
    return frame;
}

}  // namespace jov::filexfer
