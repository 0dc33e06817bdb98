// The 28-byte report a receive thread sends back to its member. Pure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace jov::video {

constexpr size_t kReceiverReportSize = 28;

struct ReceiverReport {
    uint32_t clockMs = 0;   // milliseconds since this process started
    uint32_t sourceId = 0;  // the endpoint's copy of the local source id
    uint32_t framesCompleted = 0;
    uint32_t framesLost = 0;
    uint32_t framesLostSinceReport = 0;
};

std::array<uint8_t, kReceiverReportSize> buildReceiverReport(const ReceiverReport& report);

}  // namespace jov::video
