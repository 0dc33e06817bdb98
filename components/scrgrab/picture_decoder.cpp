// Decoding one sharer's pictures; the sizes were checked by the wire format before any buffer
// is made for them.
#include "picture_decoder.h"

#include "wire_format.h"

namespace jov::scrgrab {

PictureDecoder::PictureDecoder() = default;
PictureDecoder::~PictureDecoder() = default;

PictureDecoder::Outcome PictureDecoder::decode(std::span<const uint8_t> payload) {
    const auto view = decodePicture(payload);
    if (!view) return Outcome::damaged;
    const auto [width, height, key] = view->head;
    if (!decoder_ || picture_.width() != width || picture_.height() != height) {
        if (!key) return Outcome::needKey;
        decoder_ = wvmp4::H264Decoder::open(width, height);
        if (!decoder_) return Outcome::damaged;
        picture_ = QImage(width, height, QImage::Format_BGR888);
        if (picture_.isNull()) {
            decoder_.reset();
            return Outcome::damaged;
        }
    }
    // bits() detaches when the last picture is still held elsewhere (a window showing it).
    if (!decoder_->decompress(view->compressed.data(), int32_t(view->compressed.size()),
                              picture_.bits(), int32_t(picture_.bytesPerLine()))) {
        // A broken frame spoils what follows it until the next key frame.
        decoder_.reset();
        return Outcome::needKey;
    }
    return Outcome::picture;
}

}  // namespace jov::scrgrab
