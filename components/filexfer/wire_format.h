// The file-transfer wire: the connecting side opens with a hello (magic and version), then both
// sides send frames of a type byte, a 32-bit big-endian payload length and the payload. Pure
// functions and one incremental reader; no sockets here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace jov::filexfer {

using Bytes = std::vector<uint8_t>;

constexpr std::array<uint8_t, 4> kMagic{'J', 'V', 'F', 'X'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHelloSize = 6;        // magic + u16 version
constexpr size_t kFrameHeaderSize = 5;  // u8 type + u32 length
constexpr size_t kChunkBytes = 64 * 1024;
constexpr size_t kHashBytes = 32;  // SHA-256
// An offer is a few names and sizes; anything bigger is not one.
constexpr size_t kMaxOfferPayload = 8 * 1024;
constexpr size_t kMaxFilesPerOffer = 64;
constexpr size_t kMaxOfferedNameBytes = 1024;
// Index of a file inside its offer.
using FileIndex = uint16_t;

enum class FrameType : uint8_t {
    offer = 1,     // u32 sender ID, u16 count, per file: u64 size, u16 name length, UTF-8 name
    accept = 2,    // empty
    decline = 3,   // u8 reason
    data = 4,      // u16 file index, up to kChunkBytes of the file
    end = 5,       // u16 file index, SHA-256 of the file's bytes
    cancel = 6,    // u16 file index, u8 reason: this file is given up by the side that sends it
    received = 7,  // u16 file index: saved under its final name
};

// Why an offer was declined or a file given up.
enum class Reason : uint8_t {
    byUser = 1,
    tooLarge = 2,
    noSpace = 3,
    notMember = 4,
    badOffer = 5,
    writeFailed = 6,
    readFailed = 7,
    hashMismatch = 8,
};

struct OfferedFile {
    std::string name;  // UTF-8 as the sender spells it; never a path to use unchecked
    uint64_t size = 0;
    bool operator==(const OfferedFile&) const = default;
};

struct Offer {
    uint32_t senderId = 0;
    std::vector<OfferedFile> files;
    bool operator==(const Offer&) const = default;
};

// The decoded frames. Data's bytes point into the frame they were decoded from.
struct AcceptMessage {};
struct DeclineMessage {
    Reason reason;
};
struct DataMessage {
    FileIndex index;
    std::span<const uint8_t> bytes;
};
struct EndMessage {
    FileIndex index;
    std::array<uint8_t, kHashBytes> hash;
};
struct CancelMessage {
    FileIndex index;
    Reason reason;
};
struct ReceivedMessage {
    FileIndex index;
};
using Message = std::variant<Offer, AcceptMessage, DeclineMessage, DataMessage, EndMessage,
                             CancelMessage, ReceivedMessage>;

struct Frame {
    FrameType type;
    Bytes payload;
};

Bytes encodeHello();
Bytes encodeOffer(const Offer& offer);
Bytes encodeAccept();
Bytes encodeDecline(Reason reason);
Bytes encodeData(FileIndex index, std::span<const uint8_t> bytes);
Bytes encodeEnd(FileIndex index, std::span<const uint8_t, kHashBytes> hash);
Bytes encodeCancel(FileIndex index, Reason reason);
Bytes encodeReceived(FileIndex index);

// The largest payload a frame of this type may carry, or nothing for an unknown type.
std::optional<size_t> maxPayload(uint8_t type);

// The frame's content, or nothing when it does not keep to its layout and limits.
std::optional<Message> decode(const Frame& frame);

// Cuts a byte stream into frames. It holds at most one frame's header and payload beyond the
// bytes handed to it, checks a frame's claimed length against its type's limit before keeping
// a byte of the payload, and fails for good on the first malformed input.
class FrameReader {
  public:
    explicit FrameReader(bool expectHello) : helloPending_(expectHello) {}

    void append(std::span<const uint8_t> bytes);
    // The next whole frame, or nothing when more bytes are needed or the stream failed.
    std::optional<Frame> next();
    bool failed() const { return !error_.empty(); }
    // True once the hello (if one was expected) has been read and found good.
    bool pastHello() const { return !helloPending_; }
    const std::string& error() const { return error_; }
    // Bytes held and not yet returned as frames.
    size_t buffered() const { return buffer_.size() - start_; }

  private:
    void compact();

    Bytes buffer_;
    size_t start_ = 0;
    bool helloPending_;
    std::string error_;
};

}  // namespace jov::filexfer
