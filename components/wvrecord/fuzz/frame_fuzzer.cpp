// What the engine hands the recorder, a member's share of it straight from the network: any
// sequence of frames from up to four sources, with or without a format header, through the
// recording's checks and the muxer (files in memory).
//
// Input: records of [source 1][flags 1][width 2][height 2][length 2][frame], little-endian;
// source 0 is the own picture, others members; flag 1: a format header, flag 2: after a gap.
#include <cstddef>
#include <cstdint>
#include <span>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/bytes/byte_order.h"
#include "recording.h"

using namespace jov::wvrecord;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The decoder's complaints about damaged frames are expected here by the thousand.
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    constexpr size_t kHead = 8;
    Recording recording({{}, "fuzz", uint64_t{4} << 20, 100});
    std::span<const uint8_t> input(data, size);
    int64_t ms = 0;
    while (input.size() >= kHead) {
        const uint8_t source = input[0] & 3;
        const uint8_t flags = input[1];
        const auto width = static_cast<int32_t>(jov::getLe16(input, 2));
        const auto height = static_cast<int32_t>(jov::getLe16(input, 4));
        const size_t length = std::min<size_t>(jov::getLe16(input, 6), input.size() - kHead);
        const auto frame = input.subspan(kHead, length);
        input = input.subspan(kHead + length);
        std::optional<PictureSize> format;
        if (flags & 1) {
            uint8_t header[kBitmapHeaderSize] = {};
            jov::putLe32(header, 0, kBitmapHeaderSize);
            jov::putLe32(header, 4, static_cast<uint32_t>(width));
            jov::putLe32(header, 8, static_cast<uint32_t>(height));
            jov::putLe32(header, 16, kH264Compression);
            format = readFormatHeader(header);
        }
        recording.add({source == 0 ? kLocalSource : SourceId{10000u + source}, format,
                       std::vector<uint8_t>(frame.begin(), frame.end()), ms += 40,
                       (flags & 2) != 0});
    }
    recording.finish();
    return 0;
}
