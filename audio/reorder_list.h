// The receiving side's release rules: packets leave in timestamp order with one held back, a
// packet 60 ms or more ahead of the last one played becomes the new reference unplayed, and a
// packet older than the reference is dropped (and becomes the reference when nothing waits, so
// that a sender whose clock restarted is followed). Pure state: one call per arrival or tick.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "audio/rtp_packet.h"

namespace jov::wvaudio {

constexpr uint32_t kTooFarAheadMs = 60;

class ReorderList {
  public:
    // A packet of the session's member arrived: returns the packet to decode and play now, if
    // any (its payload may still be of any length).
    std::optional<RtpPacket> arrive(RtpPacket packet);
    // 42 ms passed without a datagram: releases the held packet, if there is one.
    std::optional<RtpPacket> tick();

    uint32_t reference() const { return reference_; }
    uint16_t lastSequencePlayed() const { return lastSequence_; }
    size_t waiting() const { return packets_.size(); }

  private:
    std::optional<RtpPacket> release(bool isTick);

    std::vector<RtpPacket> packets_;  // never more than two, and one between calls
    uint32_t reference_ = 0;          // T: the timestamp of the last packet played or skipped
    uint16_t lastSequence_ = 0;       // S: 0 until a packet has been played
};

}  // namespace jov::wvaudio
