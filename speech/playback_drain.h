// When a member's playback queue has held more than it needs for about a second, the surplus is
// old sound that only adds delay: a late burst of datagrams makes the speaker run dry once (the
// member is silent for a buffer) and leaves the queue one block deeper for the rest of the call,
// since blocks come and go at the same pace afterwards. Pure state, one call per take.
#pragma once

#include <cstddef>

namespace jov::speech {

// Takes in a row (25 x 40 ms) that must each find more than the block they play.
constexpr size_t kDrainAfterTakes = 25;

class PlaybackDrain {
  public:
    // The speaker takes a block from a queue holding `depth` blocks. Returns how many of the
    // oldest blocks to drop first: after kDrainAfterTakes takes in a row that each left at least
    // one block behind, the fewest any of them left. A take that leaves the queue empty (or
    // finds it empty) is the floor: it restarts the count, so a queue that jitter empties now
    // and then keeps the block it needs against that jitter.
    size_t atTake(size_t depth);
    void reset();

  private:
    size_t takes_ = 0;
    size_t fewestLeft_ = 0;
};

}  // namespace jov::speech
