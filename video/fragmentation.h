// Cutting a frame record into datagrams: 1000-byte fragments, at most 25, each behind its
// header. Pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "video_packet_header.h"

namespace jov::video {

// L / 1000, plus 1 when L is not a multiple of 1000. More than 25 means "not sent".
size_t fragmentCount(size_t recordLength);

// Builds the datagram of fragment `index` of `record` (count fragments in all) into `out`;
// returns its length. `header` gives frame number, timestamp and source id.
size_t buildFragmentDatagram(std::span<const uint8_t> record, size_t index, size_t count,
                             VideoPacketHeader header, std::span<uint8_t, kMaxDatagramBytes> out);

}  // namespace jov::video
