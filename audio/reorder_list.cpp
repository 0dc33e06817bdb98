// The release step, with a packet or on a tick.
#include "audio/reorder_list.h"

#include <algorithm>

namespace jov::wvaudio {

// A late packet is dropped before the list changes, so it never displaces the held one; the
// reference resets only when the list is empty.
std::optional<RtpPacket> ReorderList::arrive(RtpPacket packet) {
    if (packet.timestampMs < reference_) {
        if (packets_.empty()) reference_ = packet.timestampMs;
        return std::nullopt;
    }
    packets_.push_back(std::move(packet));
    return release(false);
}

std::optional<RtpPacket> ReorderList::tick() {
    return release(true);
}

std::optional<RtpPacket> ReorderList::release(bool isTick) {
    // An arrival releases only when two packets wait, so one stays held for a late predecessor to
    // overtake; a tick releases the last one.
    if (packets_.size() < (isTick ? 1u : 2u)) return std::nullopt;
    // min_element keeps the first of equal timestamps.
    const auto lowest = std::min_element(
        packets_.begin(), packets_.end(),
        [](const RtpPacket& a, const RtpPacket& b) { return a.timestampMs < b.timestampMs; });
    RtpPacket packet = std::move(*lowest);
    packets_.erase(lowest);

    if (packet.version() != kRtpVersion || packet.payloadType() != kPayloadType) {
        return std::nullopt;
    }
    if (lastSequence_ != 0) {
        const uint32_t ahead = packet.timestampMs - reference_;
        reference_ = packet.timestampMs;
        // Example: reference 1000, packet 1060 gives ahead 60, so 1060 becomes the reference
        // unplayed; 1059 would play.
        if (ahead >= kTooFarAheadMs) return std::nullopt;
    }
    reference_ = packet.timestampMs;
    lastSequence_ = packet.sequence;
    return packet;
}

}  // namespace jov::wvaudio
