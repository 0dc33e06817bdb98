// The hold-one-datagram rule.
#include "speech/receive_order.h"

namespace jov::speech {

std::optional<HeldDatagram> ReceiveOrder::arrive(HeldDatagram datagram) {
    if (!held_) {
        held_ = std::move(datagram);
        return std::nullopt;
    }
    // Equal timestamps count as not earlier, so a duplicate replaces the held one. Example: with
    // 80 held, an arriving 40 is played and 80 is discarded.
    if (held_->timestampMs >= datagram.timestampMs) {
        held_.reset();
        return datagram;
    }
    std::optional<HeldDatagram> play = std::move(held_);
    held_ = std::move(datagram);
    return play;
}

std::optional<HeldDatagram> ReceiveOrder::tick() {
    std::optional<HeldDatagram> play = std::move(held_);
    // A moved-from optional stays engaged, so it is reset.
    held_.reset();
    return play;
}

}  // namespace jov::speech
