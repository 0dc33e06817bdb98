// Fuzz target for what a peer sends: the stream goes through the frame reader in pieces whose
// sizes come from the input, every frame is decoded, and offered names are made safe.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "file_names.h"
#include "wire_format.h"

using namespace jov::filexfer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the piece size, so frames are split at every kind of boundary.
    const size_t piece = 1 + data[0] % 97;
    FrameReader reader(true);
    for (size_t at = 1; at < size && !reader.failed(); at += piece) {
        reader.append(std::span(data + at, std::min(piece, size - at)));
        // What the reader holds never runs away from what a frame may be.
        if (reader.buffered() > kFrameHeaderSize + 2 + kChunkBytes + piece) std::abort();
        while (auto frame = reader.next()) {
            const auto message = decode(*frame);
            if (!message) continue;
            if (const auto* offer = std::get_if<Offer>(&*message)) {
                if (offer->files.empty() || offer->files.size() > kMaxFilesPerOffer) std::abort();
                for (const OfferedFile& file : offer->files) {
                    const std::string safe = safeFileName(file.name);
                    if (safe.empty() || safe.size() > kMaxSavedNameBytes ||
                        safe.find('/') != std::string::npos ||
                        safe.find("..") != std::string::npos || safe.front() == '.') {
                        std::abort();
                    }
                }
                // An offer that decodes encodes back to the same bytes.
                const Bytes again = encodeOffer(*offer);
                if (again.size() != kFrameHeaderSize + frame->payload.size() ||
                    !std::equal(frame->payload.begin(), frame->payload.end(),
                                again.begin() + kFrameHeaderSize)) {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
