// Reassembly of one member's frame records from fragments, and the count of lost frames.
// Each endpoint owns one of each; only its receive thread uses them. Pure state machines: no
// sockets, no threads, no allocation per fragment or per frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "video_packet_header.h"

namespace jov::video {

// 25 slots of 1000 bytes. A fragment of another frame number abandons the frame being
// assembled; a fragment older (by timestamp) than one already taken is dropped. The slots are
// not emptied when a frame completes, so a repeated fragment completes it again.
//
// Timestamps are compared as serial numbers, so the sender's millisecond clock may wrap. A
// fragment far behind the highest timestamp taken (more than kFarBehindMs) is dropped too, but
// once kFollowAfter such fragments in a row agree on a time line of their own, that line is
// followed: one datagram with a forged timestamp far ahead can stop a member's pictures for a
// few fragments only, and a sender whose clock restarted is followed.
class FrameReassembler {
  public:
    // Takes one fragment; gives the whole record when this fragment completed it. The span
    // stays valid until the next call.
    std::optional<std::span<const uint8_t>> accept(const MediaFragment& fragment);

    uint16_t assemblingFrame() const { return assembling_; }
    uint32_t highestTimestamp() const { return highestTimestamp_; }

  private:
    std::array<std::array<uint8_t, kFragmentBytes>, kMaxFragments> slots_{};
    std::array<uint16_t, kMaxFragments> lengths_{};
    // Whether a fragment of this time line is to be taken (and the line moved to it).
    bool takesTimestamp(uint32_t timestamp);

    static constexpr int64_t kFarBehindMs = 10000;
    static constexpr int kFollowAfter = 3;

    uint16_t assembling_ = 0;
    uint32_t highestTimestamp_ = 0;
    bool anyTaken_ = false;
    int farBehindInARow_ = 0;
    uint32_t lastFarBehind_ = 0;
    std::array<uint8_t, kMaxRecordBytes> record_{};
};

// Counts frames completed and lost. Frame number 0 as the last completed one means "none
// yet"; a gap of several frames counts as one loss.
class LossCounter {
  public:
    // Returns true when a loss lies between the previous completed frame and this one.
    bool onCompleted(uint16_t frameNumber);
    // Reads and restarts the count of losses since the last report.
    uint32_t takeLostSinceReport();

    uint32_t completed() const { return completed_; }
    uint32_t lost() const { return lost_; }
    uint32_t lostSinceReport() const { return lostSinceReport_; }
    uint16_t lastCompleted() const { return lastCompleted_; }

  private:
    uint16_t lastCompleted_ = 0;
    uint32_t completed_ = 0;
    uint32_t lost_ = 0;
    uint32_t lostSinceReport_ = 0;
};

}  // namespace jov::video
