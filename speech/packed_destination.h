// A member's address and port packed into one 64-bit word, so that the receive thread can move
// where his media go while the sender reads it, without a lock and without half-written
// values (the speech engine's endpoints and wvaudio's sessions).
#pragma once

#include <netinet/in.h>

#include <cstdint>

namespace jov::speech {

inline uint64_t packDestination(uint32_t addressNetworkOrder, uint16_t portNetworkOrder) {
    return (uint64_t{addressNetworkOrder} << 16) | portNetworkOrder;
}

inline sockaddr_in unpackDestination(uint64_t packed) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = static_cast<uint32_t>(packed >> 16);
    to.sin_port = static_cast<uint16_t>(packed);
    return to;
}

}  // namespace jov::speech
