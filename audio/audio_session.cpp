// A session's receive thread: a bounded wait (waitForDatagram), recvfrom(), then the pure rules.
#include "audio/audio_session.h"

#include <sys/socket.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "platform/log/log.h"
#include "speech/datagram_wait.h"
#include "speech/packed_destination.h"
#include "speech/speech_endpoint.h"

namespace jov::wvaudio {
// The port is converted to network order so that it matches the address. Both are packed into one
// word, which `onReceived` later replaces whole.
AudioSession::AudioSession(const SessionAddress& address, speech::CodecSlotTable& codecs,
                           SessionContext context)
    : key_(address.key),
      socket_(address.socket),
      context_(context),
      destination_(
          speech::packDestination(address.addressNetworkOrder, htons(address.portHostOrder))),
      decoder_(std::make_unique<speech::CodecBinding>(codecs)) {
    playQueue_.open();
    // The same options as the speech engine's members: both buffers 0, then 2080 bytes, type
    // of service 0xF0.
    speech::SpeechEndpoint::configureSocket(socket_);
}

AudioSession::~AudioSession() {
    stopThreads();
    // The threads are joined first, because the play thread reads the queue and the receive thread
    // appends to it.
    playQueue_.close();
}

void AudioSession::start(OutputMixer& mixer) {
    mixer_ = &mixer;
    // The ring joins the mixer before any thread starts. If a thread cannot start, `stopThreads`
    // takes it out again.
    mixer.add(&ring_);
    try {
        playThread_ = std::thread([this] { player_.run(stop_); });
        receiveThread_ = std::thread([this] { receiveLoop(); });
    } catch (const std::system_error& e) {
        logging::writef(logging::Level::error,
                        "wvaudio: session %u stays silent: no thread could be started (%s)", key_,
                        e.what());
        // This sets `stop_` and joins whichever thread did start, for example the play thread when
        // the receive thread failed.
        stopThreads();
    }
}

void AudioSession::stopThreads() {
    stop_ = true;
    // The ring is interrupted to wake a play thread that waits on it. The receive thread sees
    // `stop_` within one 42 ms wait.
    ring_.interrupt();
    if (receiveThread_.joinable()) receiveThread_.join();
    if (playThread_.joinable()) playThread_.join();
    // `mixer_` is null when `start` never ran, so the destructor alone does no mixer work.
    if (mixer_) mixer_->remove(&ring_);
    mixer_ = nullptr;
}

int AudioSession::decoderSlot() const {
    // This is -1 while there is no decoder or the binding cannot decode.
    return decoder_ && decoder_->canDecode() ? decoder_->slot() : -1;
}

sockaddr_in AudioSession::destination() const {
    return speech::unpackDestination(destination_.load());
}

void AudioSession::send(std::span<const uint8_t> datagram) const {
    const sockaddr_in to = destination();
    ::sendto(socket_, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
             reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void AudioSession::receiveLoop() {
    std::vector<uint8_t> buffer(kReceiveBufferBytes);
    for (;;) {
        const auto wait = speech::waitForDatagram(socket_, kReceiveWaitMs, stop_);
        if (wait == speech::DatagramWait::Stopped) return;
        if (wait == speech::DatagramWait::TimedOut) {
            // A timeout still drives the reorder list, so held packets are released when nothing
            // arrives.
            tick();
            continue;
        }
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // MSG_TRUNC: the whole datagram leaves the socket and its real length is returned, also
        // when it is longer than the buffer; such a datagram is then dropped, never parsed cut.
        const ssize_t n =
            ::recvfrom(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                       reinterpret_cast<sockaddr*>(&from), &fromLength);
        // Receive errors, empty datagrams and non-IPv4 senders are skipped.
        if (n <= 0 || from.sin_family != AF_INET) continue;
        const auto length = static_cast<size_t>(n);
        // For example, a 1500-byte datagram gives n = 1500 but only 1024 buffered bytes.
        // `onReceived` counts it and then drops it.
        onReceived(std::span(buffer).first(std::min(length, buffer.size())), length, from);
    }
}

void AudioSession::onReceived(std::span<const uint8_t> bytes, size_t length,
                              const sockaddr_in& from) {
    if (length == 0) return;
    // The byte count includes datagrams that are dropped below, whether too long or received while
    // muted.
    context_.flow.fetch_add(static_cast<uint32_t>(length), std::memory_order_relaxed);
    if (length > bytes.size() || context_.playMuted) return;
    auto packet = parseRtpPacket(bytes);
    // A packet that fails to parse or carries another SSRC is dropped, and the destination stays
    // unchanged.
    if (!packet || packet->ssrc != key_) return;
    // The reorder list returns either the packet to play now or nothing, when the packet is held
    // or discarded.
    if (auto play = reorder_.arrive(std::move(*packet))) decodeAndQueue(*play);
    // The member's own datagram tells where the member is now; sending follows it.
    destination_ = speech::packDestination(from.sin_addr.s_addr, from.sin_port);
}

void AudioSession::tick() {
    if (auto play = reorder_.tick()) decodeAndQueue(*play);
}

void AudioSession::decodeAndQueue(const RtpPacket& packet) {
    // Only payloads of exactly `kAudioPayloadSize` bytes are decoded.
    if (packet.payload.size() != kAudioPayloadSize || !decoder_) return;
    if (auto samples = decoder_->decodeBlock(packet.payload, 0)) {
        playQueue_.append(std::move(*samples));
    }
}

}  // namespace jov::wvaudio
