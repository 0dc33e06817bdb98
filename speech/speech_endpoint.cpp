// The receive thread of one member: a bounded wait (waitForDatagram), recvfrom(), then the pure
// rules.
#include "speech/speech_endpoint.h"

#include <sys/socket.h>

#include <cstdlib>
#include <vector>

#include "speech/datagram.h"
#include "speech/datagram_wait.h"
#include "speech/packed_destination.h"

namespace jov::speech {
// The port is put into network order here so that destination_ has the same layout as the source
// address recvfrom reports in processDatagram.
SpeechEndpoint::SpeechEndpoint(const EndpointAddress& address, SpeechPlayback& playback)
    : key_(address.key),
      socket_(address.socket),
      window_(address.window),
      slot_(address.slot),
      playback_(playback),
      destination_(packDestination(address.addressNetworkOrder, htons(address.portHostOrder))) {}

SpeechEndpoint::~SpeechEndpoint() {
    stopReceiving();
}

void SpeechEndpoint::configureSocket(int socket) {
    int size = 0;
    ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    size = 2080;
    ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    const uint8_t typeOfService = 0xF0;
    ::setsockopt(socket, IPPROTO_IP, IP_TOS, &typeOfService, sizeof typeOfService);
}

// Replacing an existing binding destroys it, which gives its codec seat back; the lock keeps
// play() from decoding in the meantime.
void SpeechEndpoint::acquireDecoder(CodecSlotTable& codecs) {
    std::lock_guard lock(mutex_);
    decoder_ = std::make_unique<CodecBinding>(codecs);
}

void SpeechEndpoint::startReceiving() {
    thread_ = std::thread([this] { receiveLoop(); });
}

// join returns once receiveLoop sees stop_ through waitForDatagram.
void SpeechEndpoint::stopReceiving() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void SpeechEndpoint::setMute(bool on, CodecSlotTable& codecs) {
    // This is set before the lock is taken, so the receive loop discards new datagrams at once,
    // even while play() still holds the decoder.
    muted_ = on;
    std::lock_guard lock(mutex_);
    if (on) {
        decoder_.reset();
    } else if (!decoder_) {
        decoder_ = std::make_unique<CodecBinding>(codecs);
    }
}

int SpeechEndpoint::decoderSlot() const {
    std::lock_guard lock(mutex_);
    // This is also -1 for a binding that got no seat, as when every seat is taken or the codec
    // copy is missing.
    return decoder_ && decoder_->canDecode() ? decoder_->slot() : -1;
}

sockaddr_in SpeechEndpoint::destination() const {
    return unpackDestination(destination_.load());
}

void SpeechEndpoint::send(std::span<const uint8_t> datagram) const {
    // A single atomic load gives an address and a port that belong together. MSG_DONTWAIT means a
    // full send buffer does not block this call, and the result is not checked.
    const sockaddr_in to = destination();
    ::sendto(socket_, datagram.data(), datagram.size(), MSG_DONTWAIT,
             reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void SpeechEndpoint::receiveLoop() {
    std::vector<uint8_t> buffer(kReceiveBufferBytes);
    for (;;) {
        const DatagramWait wait = waitForDatagram(socket_, kReceiveWaitMs, stop_);
        if (wait == DatagramWait::Stopped) return;
        // A quiet interval either releases the held datagram or reports level 0.
        if (wait == DatagramWait::TimedOut) {
            tick();
            continue;
        }
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        // Empty reads, datagrams that arrive while muted, and non-IPv4 senders are discarded
        // without touching the order state.
        if (n > 0 && !muted_ && from.sin_family == AF_INET) {
            processDatagram(std::span(buffer).first(static_cast<size_t>(n)), from);
        }
    }
}

void SpeechEndpoint::processDatagram(std::span<const uint8_t> bytes, const sockaddr_in& from) {
    const auto speech = readSpeechDatagram(bytes);
    // Only a well-formed datagram carrying this member's own id is accepted; any other neither
    // plays nor moves the destination.
    if (!speech || speech->header.sourceId != key_) return;
    // The member's own datagram tells where the member is now; sending follows it.
    destination_ = packDestination(from.sin_addr.s_addr, from.sin_port);
    HeldDatagram arrived{std::vector<uint8_t>(speech->payload.begin(), speech->payload.end()),
                         speech->header.sequence, speech->header.timestampMs};
    if (auto now = order_.arrive(std::move(arrived))) play(*now);
}

void SpeechEndpoint::tick() {
    if (auto held = order_.tick()) {
        play(*held);
    } else {
        postLevel(0);
    }
}

void SpeechEndpoint::play(const HeldDatagram& datagram) {
    std::lock_guard lock(mutex_);
    // The lock stays held through decoding so that a concurrent mute cannot free the decoder
    // mid-call. A muted member has no decoder and plays nothing.
    if (!decoder_) return;
    auto samples = decoder_->decodeBlock(datagram.payload, 0);
    if (!samples) return;
    uint64_t sum = 0;
    // This is the mean absolute value: 320 samples of plus or minus 1000 give 1000. Widening
    // before abs turns -32768 into 32768.
    for (const int16_t s : *samples) sum += static_cast<uint64_t>(std::abs(int32_t{s}));
    postLevel(static_cast<uintptr_t>(sum / samples->size()));
    // A refused append (playback closed) is ignored, and the level has already been posted.
    playback_.append(slot_, std::move(*samples));
}

void SpeechEndpoint::postLevel(uintptr_t level) const {
    jovWindowPost(window_, kLevelMessage, level, static_cast<intptr_t>(key_));
}

}  // namespace jov::speech
