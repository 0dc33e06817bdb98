// The bounded queue of decoded blocks.
#include "speech/playback_queue.h"

namespace jov::speech {

bool PlaybackQueue::append(AudioBlock block) {
    std::lock_guard lock(mutex_);
    if (!open_) return false;
    // Dropping before pushing keeps the size at most maxBlocks_, and the newest block is always
    // kept.
    if (blocks_.size() >= maxBlocks_) {
        blocks_.pop_front();
        ++dropped_;
    }
    blocks_.push_back(std::move(block));
    return true;
}

std::optional<AudioBlock> PlaybackQueue::takeOldest() {
    std::lock_guard lock(mutex_);
    // The drain sees the depth before this take. Example: 25 takes in a row each find 3 blocks and
    // leave 2, so the 25th take drops 2 and plays the third, leaving the queue empty.
    for (size_t surplus = drain_.atTake(blocks_.size()); surplus > 0; --surplus) {
        blocks_.pop_front();
        ++drained_;
    }
    if (blocks_.empty()) return std::nullopt;
    AudioBlock block = std::move(blocks_.front());
    blocks_.pop_front();
    return block;
}

void PlaybackQueue::open() {
    std::lock_guard lock(mutex_);
    open_ = true;
}

void PlaybackQueue::close() {
    std::lock_guard lock(mutex_);
    open_ = false;
    blocks_.clear();
    // Resetting the drain makes a reopened queue count its takes from zero.
    drain_.reset();
}

size_t PlaybackQueue::size() const {
    std::lock_guard lock(mutex_);
    return blocks_.size();
}

size_t PlaybackQueue::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

size_t PlaybackQueue::drained() const {
    std::lock_guard lock(mutex_);
    return drained_;
}

}  // namespace jov::speech
