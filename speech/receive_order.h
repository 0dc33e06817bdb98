// The one-datagram hold of the receiving side: every accepted datagram waits until the next one
// arrives or 42 ms pass, so that one late datagram can still be put in order. Pure state.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace jov::speech {

struct HeldDatagram {
    std::vector<uint8_t> payload;
    uint16_t sequence = 0;
    uint32_t timestampMs = 0;
};

class ReceiveOrder {
  public:
    // An accepted datagram arrived. Returns the datagram to play now, if any: the held one when
    // the new one is later (the new one is then held), or the new one itself when the held one
    // is not earlier (the held one is discarded unplayed and nothing stays held).
    std::optional<HeldDatagram> arrive(HeldDatagram datagram);

    // 42 ms passed without a datagram: returns the held datagram to play, if there is one.
    std::optional<HeldDatagram> tick();

    bool holding() const { return held_.has_value(); }

  private:
    std::optional<HeldDatagram> held_;
};

}  // namespace jov::speech
