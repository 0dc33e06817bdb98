// One member's decoded blocks waiting for the speaker: first in, first out, under its own lock.
// Bounded at one second of audio: a member whose datagrams come faster than the speaker plays
// (or a speaker that is muted) loses its oldest blocks instead of growing without end. A queue
// that stays deeper than it needs is drained back to its floor (PlaybackDrain).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "speech/playback_drain.h"

namespace jov::speech {

using AudioBlock = std::vector<int16_t>;

constexpr size_t kMaxQueuedBlocks = 25;  // 25 x 40 ms

class PlaybackQueue {
  public:
    explicit PlaybackQueue(size_t maxBlocks = kMaxQueuedBlocks) : maxBlocks_(maxBlocks) {}

    // Takes the block unless the queue is closed; when full, the oldest block is dropped first.
    // Returns whether the block was taken.
    bool append(AudioBlock block);
    // The block to play now; first drops the oldest blocks the drain rule finds surplus.
    std::optional<AudioBlock> takeOldest();

    // A closed queue is empty and refuses blocks; queues start closed.
    void open();
    void close();

    size_t size() const;
    size_t dropped() const;  // blocks dropped because the queue was full
    size_t drained() const;  // blocks dropped because the queue stayed deeper than its floor

  private:
    const size_t maxBlocks_;
    mutable std::mutex mutex_;
    std::deque<AudioBlock> blocks_;
    bool open_ = false;
    size_t dropped_ = 0;
    PlaybackDrain drain_;
    size_t drained_ = 0;
};

}  // namespace jov::speech
