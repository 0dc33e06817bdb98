// What one endpoint does with each datagram its member sends: the acceptance check, address
// learning, reassembly and loss counting, then decompression and drawing of each complete
// record. Runs on the endpoint's receive thread only; no threads or sockets of its own, so a
// test or a fuzz target can drive it datagram by datagram.
#pragma once

#include <cstdint>
#include <span>

#include "endpoint_view.h"
#include "frame_reassembler.h"
#include "outside_hooks.h"
#include "receiver_report.h"
#include "video_decompressor.h"

namespace jov::video {

// The window message posted for every accepted media datagram.
constexpr uint32_t kVideoDatagramMessage = 2031;

class ReceivePath {
  public:
    // `recorder`, when given, is handed every record that reaches decompression.
    ReceivePath(uint32_t key, const EndpointView& view, Destination& destination,
                const RecorderHooks* recorder = nullptr)
        : key_(key), view_(view), destination_(destination), recorder_(recorder) {}

    // One received datagram and its sender (network byte order). True when it was valid for
    // this endpoint (its address was then learnt).
    bool onDatagram(std::span<const uint8_t> datagram, uint32_t fromAddress, uint16_t fromPort);

    // The report to send now; restarts the count of losses since the last report.
    ReceiverReport takeReport(uint32_t clockMs, uint32_t sourceId);

    const LossCounter& loss() const { return loss_; }
    bool decodable() const { return decodable_; }
    const VideoDecompressor& decompressor() const { return decompressor_; }
    uint32_t picturesShown() const { return picturesShown_; }

  private:
    void onMedia(std::span<const uint8_t> datagram);
    void showRecord(std::span<const uint8_t> record);
    // The record's data to the recorder, with the decompressor's input format if it is open.
    void handToRecorder(std::span<const uint8_t> data) const;

    const uint32_t key_;
    const EndpointView& view_;
    Destination& destination_;
    const RecorderHooks* recorder_;
    FrameReassembler reassembler_;
    LossCounter loss_;
    bool decodable_ = true;  // a key frame since the last loss (or nothing lost yet)
    VideoDecompressor decompressor_;
    uint32_t picturesShown_ = 0;  // decoded records, drawn or not
};

}  // namespace jov::video
