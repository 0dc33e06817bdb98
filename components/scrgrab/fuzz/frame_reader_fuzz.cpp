// Fuzz target: a peer's byte stream into the frame reader, cut into pieces of a size the first
// byte picks, and every picture frame into the decoder, whatever size it announces.
#include <cstddef>
#include <cstdint>
#include <span>

extern "C" {
#include <libavutil/log.h>
}

#include "picture_decoder.h"
#include "wire_format.h"

using namespace jov::scrgrab;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    if (size == 0) return 0;
    const uint8_t control = data[0];
    FrameReader reader((control & 1) ? FrameReader::Start::hello : FrameReader::Start::frames);
    PictureDecoder decoder;
    const size_t piece = 1 + (control >> 1);
    const std::span<const uint8_t> stream(data + 1, size - 1);
    for (size_t at = 0; at < stream.size(); at += piece) {
        reader.append(stream.subspan(at, std::min(piece, stream.size() - at)));
        while (auto frame = reader.next()) {
            if (frame->type != FrameType::picture) continue;
            if (decoder.decode(frame->payload) == PictureDecoder::Outcome::picture) {
                // Touch the picture so that a wrong size shows as a bad read.
                volatile uint8_t last =
                    decoder.picture().constBits()[decoder.picture().sizeInBytes() - 1];
                (void)last;
            }
        }
        if (reader.failed()) break;
    }
    return 0;
}
