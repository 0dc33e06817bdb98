// Reassembly and loss counting of received frames.
#include "frame_reassembler.h"

#include <algorithm>
#include <cstdlib>

namespace jov::video {

namespace {

// How far `later` lies after `earlier` on a clock that wraps: negative when it lies before.
int64_t serialDistance(uint32_t earlier, uint32_t later) {
    // The unsigned difference is read as signed. From 4294967000 to 100 gives +396, and from 100
    // to 4294967000 gives -396.
    return static_cast<int32_t>(later - earlier);
}

}  // namespace

bool FrameReassembler::takesTimestamp(uint32_t timestamp) {
    const int64_t ahead = serialDistance(highestTimestamp_, timestamp);
    // The first fragment ever is taken, and so is any fragment at or after the highest timestamp;
    // either one ends a run of far-behind fragments.
    if (!anyTaken_ || ahead >= 0) {
        farBehindInARow_ = 0;
        return true;
    }
    if (-ahead <= kFarBehindMs) return false;  // overtaken by a later fragment
    // A far-behind fragment extends the run only when it lies within kFarBehindMs of the previous
    // far-behind one; otherwise it starts a new run of 1.
    const bool sameLine =
        farBehindInARow_ > 0 && std::abs(serialDistance(lastFarBehind_, timestamp)) <= kFarBehindMs;
    farBehindInARow_ = sameLine ? farBehindInARow_ + 1 : 1;
    lastFarBehind_ = timestamp;
    // With kFollowAfter 3, the third fragment in a row is taken, and accept then moves
    // highestTimestamp_ back to it, so the new line is followed.
    if (farBehindInARow_ < kFollowAfter) return false;
    farBehindInARow_ = 0;
    return true;
}

std::optional<std::span<const uint8_t>> FrameReassembler::accept(const MediaFragment& fragment) {
    const auto& header = fragment.header;
    // These checks come before takesTimestamp, so a malformed fragment neither moves the time line
    // nor counts toward a far-behind run.
    if (header.fragmentIndex >= kMaxFragments || header.fragmentCount == 0 ||
        header.fragmentCount > kMaxFragments || fragment.data.size() > kFragmentBytes ||
        !takesTimestamp(header.timestamp)) {
        return std::nullopt;
    }
    highestTimestamp_ = header.timestamp;
    anyTaken_ = true;
    // A new frame number clears every slot's length, so fragments left from the abandoned frame no
    // longer count toward completion; their bytes stay.
    if (header.frameNumber != assembling_) {
        lengths_.fill(0);
        assembling_ = header.frameNumber;
    }
    std::copy(fragment.data.begin(), fragment.data.end(), slots_[header.fragmentIndex].begin());
    lengths_[header.fragmentIndex] = static_cast<uint16_t>(fragment.data.size());

    const size_t count = header.fragmentCount;
    // Slots 0 to fragmentCount - 1 must all hold data, and a fragment of 0 bytes leaves its slot
    // counted as empty.
    for (size_t i = 0; i < count; ++i) {
        if (lengths_[i] == 0) return std::nullopt;
    }
    // Every fragment but the last stands for a full 1000 bytes at its place.
    for (size_t i = 0; i + 1 < count; ++i) {
        std::copy(slots_[i].begin(), slots_[i].end(), record_.begin() + i * kFragmentBytes);
    }
    const size_t last = count - 1;
    // Example: 3 fragments with 400 bytes in the last give 2 x 1000 + 400 = 2400 bytes, and the
    // last fragment starts at offset 2000.
    std::copy_n(slots_[last].begin(), lengths_[last], record_.begin() + last * kFragmentBytes);
    return std::span<const uint8_t>(record_.data(), last * kFragmentBytes + lengths_[last]);
}

bool LossCounter::onCompleted(uint16_t frameNumber) {
    ++completed_;
    const bool lost =
        lastCompleted_ != 0 && frameNumber != static_cast<uint16_t>(lastCompleted_ + 1);
    if (lost) {
        ++lost_;
        ++lostSinceReport_;
    }
    lastCompleted_ = frameNumber;
    return lost;
}

uint32_t LossCounter::takeLostSinceReport() {
    const uint32_t value = lostSinceReport_;
    lostSinceReport_ = 0;
    return value;
}

}  // namespace jov::video
