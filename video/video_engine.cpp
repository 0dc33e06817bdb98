// The sending half of the engine: frame step and fragmentation over the endpoint table.
#include "video_engine.h"

#include <chrono>
#include <random>
#include <thread>

#include "fragmentation.h"
#include "frame_record.h"

namespace jov::video {

bool VideoEngine::addEndpoint(EndpointSettings settings) {
    // The settings are a copy, so overwriting these two fields leaves the caller's untouched.
    settings.localSourceId = localSourceId_.load();
    settings.recorderLibrary = hookFiles_.recorder;
    return table_.add(settings);
}

void VideoEngine::resume(uint32_t key) {
    // A key frame is forced only when setPaused returns true.
    if (table_.setPaused(key, false)) keyFrames_.forceKeyFrame(rate_.rate());
}

void VideoEngine::startSending(uint32_t localSourceId, const std::optional<CaptureFormat>& format) {
    std::lock_guard lock(sending_);
    localSourceId_.store(localSourceId);
    // Each thread seeds its own generator once; the modulo keeps the frame number at 0..32767.
    static thread_local std::mt19937 random{std::random_device{}()};
    frameNumber_ = static_cast<uint16_t>(random() % 32768);
    timestamp_ = 0;
    keyFrames_.forceKeyFrame(rate_.rate());
    if (format) {
        compressor_.open(*format);
    } else {
        compressor_.close();
    }
}

void VideoEngine::stopSending() {
    std::lock_guard lock(sending_);
    compressor_.close();
}

bool VideoEngine::frameStep(std::span<const uint8_t> pixels) {
    std::lock_guard lock(sending_);
    const bool startKey = keyFrames_.startFrame(rate_.rate());
    // Restarting the sequence makes the codec begin with a key frame.
    if (startKey) compressor_.restartSequence();
    const auto compressed = compressor_.compress(pixels);
    if (!compressed || compressed->data.empty()) {
        // A failed or empty compression still closes the frame with keyFrames_, reported as not a
        // key.
        keyFrames_.finishFrame(false);
        return false;
    }
    const Wvmp4Format& format = compressor_.outputFormat();
    recorder_.addLocalVideo(compressedFormatHeader(format), compressed->data);
    // A key record goes out when either the counter asked for one or the codec produced one
    // anyway.
    const bool keyForm = startKey || compressed->key;
    std::vector<uint8_t> record;
    if (keyForm) {
        // Width and height are narrowed to 16 bits for the record.
        record = buildKeyRecord({static_cast<uint16_t>(format.width),
                                 static_cast<uint16_t>(format.height), format.compression},
                                compressed->data);
    } else {
        record = buildDeltaRecord(compressed->data);
    }
    sendRecord(record);
    // True only for a key frame the codec made without being asked.
    keyFrames_.finishFrame(!startKey && compressed->key);
    return true;
}

void VideoEngine::sendRecord(std::span<const uint8_t> record) {
    const size_t count = fragmentCount(record.size());
    // A record that does not fit in 25 fragments is dropped before the counters move.
    if (count == 0 || count > kMaxFragments) return;
    std::array<uint8_t, kMaxDatagramBytes> datagram{};
    for (size_t index = 0; index < count; ++index) {
        if (index == 0) {
            // Advanced once per record, so every fragment of a record shares the frame number and
            // timestamp; the 16-bit frame number wraps from 65535 to 0.
            ++frameNumber_;
            timestamp_ += 5;
        }
        const size_t length = buildFragmentDatagram(
            record, index, count, {false, frameNumber_, timestamp_, localSourceId_.load(), 0, 0},
            datagram);
        // Sleeps follow fragments 0, 8, 16 and 24: a 25-fragment record waits 4 x 2 ms plus the
        // final 1 ms.
        table_.fanOut(std::span<const uint8_t>(datagram.data(), length));
        // Spread a large frame over a few milliseconds rather than bursting it.
        if (index % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace jov::video
