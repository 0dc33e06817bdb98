// The receive rules of one endpoint.
#include "receive_path.h"

#include "frame_record.h"
#include "video_packet_header.h"

namespace jov::video {

// The classification uses this endpoint's key, and a foreign datagram returns before the sender is
// recorded, so only valid datagrams move the destination; a valid datagram that is not media still
// updates the address but goes no further.
bool ReceivePath::onDatagram(std::span<const uint8_t> datagram, uint32_t fromAddress,
                             uint16_t fromPort) {
    const DatagramKind kind = classifyDatagram(datagram, key_);
    if (kind == DatagramKind::foreign) return false;
    destination_.set(fromAddress, fromPort);
    if (kind == DatagramKind::media) onMedia(datagram);
    return true;
}

void ReceivePath::onMedia(std::span<const uint8_t> datagram) {
    const auto fragment = readMediaFragment(datagram);
    // A media datagram whose fragment cannot be read is dropped, though its sender's address was
    // already learnt.
    if (!fragment) return;
    const ViewPlacement placement = view_.get();
    // The message is posted for every readable fragment, before reassembly, so it fires even for
    // fragments that complete no record.
    jovWindowPost(placement.window, kVideoDatagramMessage, 0, 0);
    const auto record = reassembler_.accept(*fragment);
    if (!record) return;
    // When completing this frame reveals a loss, delta records are skipped from here on until a
    // key record decodes again.
    if (loss_.onCompleted(fragment->header.frameNumber)) decodable_ = false;
    showRecord(*record);
}

void ReceivePath::showRecord(std::span<const uint8_t> record) {
    if (isKeyRecord(record)) {
        const auto head = readKeyRecordHead(record);
        if (!head) return;
        const Wvmp4Format format{head->width, head->height, head->compression};
        // A key record whose format the decompressor cannot take is dropped before the recorder
        // sees it.
        if (!decompressor_.useFor(format)) return;
        const auto data = record.subspan(kKeyRecordHeadSize);
        // The recorder gets the data before decompression, so it also keeps records that then fail
        // to decompress.
        handToRecorder(data);
        if (!decompressor_.decompress(data)) return;
        // Decoding resumes only after a key record has actually decompressed.
        decodable_ = true;
    } else {
        if (!decodable_) return;
        // The first byte of a delta record is skipped; the rest is the compressed data.
        const auto data = record.subspan(1);
        handToRecorder(data);
        if (!decompressor_.decompress(data)) return;
    }
    ++picturesShown_;
    const ViewPlacement placement = view_.get();
    // Only a placement with show equal to 1 is drawn; the count above still grows.
    if (placement.show != 1) return;
    const JovPicture picture = decompressor_.picture();
    jovWindowDraw(placement.window, &picture, placement.x, placement.y, placement.width,
                  placement.height);
}

void ReceivePath::handToRecorder(std::span<const uint8_t> data) const {
    if (!recorder_) return;
    if (!decompressor_.isOpen()) {
        // With the decompressor closed, the recorder gets no format.
        recorder_->addRemoteVideo(nullptr, data, key_);
        return;
    }
    const WvBitmapInfoHeader format = compressedFormatHeader(decompressor_.inputFormat());
    recorder_->addRemoteVideo(&format, data, key_);
}

ReceiverReport ReceivePath::takeReport(uint32_t clockMs, uint32_t sourceId) {
    ReceiverReport report;
    report.clockMs = clockMs;
    report.sourceId = sourceId;
    report.framesCompleted = loss_.completed();
    report.framesLost = loss_.lost();
    // Unlike the totals, this count restarts with each report.
    report.framesLostSinceReport = loss_.takeLostSinceReport();
    return report;
}

}  // namespace jov::video
