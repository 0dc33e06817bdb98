// Receiver report layout.
#include "receiver_report.h"

#include "platform/bytes/byte_order.h"
#include "video_packet_header.h"

namespace jov::video {

// Only the clock is big-endian; the other fields are little-endian, and bytes 2 and 3 stay zero
// from the value-initialised array.
std::array<uint8_t, kReceiverReportSize> buildReceiverReport(const ReceiverReport& report) {
    std::array<uint8_t, kReceiverReportSize> out{};
    out[0] = kReportFlags;
    out[1] = kPayloadTypeByte;
    putBe32(out, 4, report.clockMs);
    putLe32(out, 8, report.sourceId);
    // The two 16-bit words at 12 and 14 are always 1 and 4.
    putLe16(out, 12, 1);
    putLe16(out, 14, 4);
    putLe32(out, 16, report.framesCompleted);
    putLe32(out, 20, report.framesLost);
    putLe32(out, 24, report.framesLostSinceReport);
    return out;
}

}  // namespace jov::video
