// The process-wide recorder behind the exports: the hooks' side (copy, stamp and queue a frame,
// never waiting on the disk) and the writer thread that feeds the queue into a Recording.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "recording.h"
#include "wvrecord.h"

namespace jov::wvrecord {

class Recorder {
  public:
    // The queue's bounds: beyond them frames are dropped, not held.
    static constexpr size_t kMaxQueuedFrames = 600;
    static constexpr size_t kMaxQueuedBytes = 16 << 20;

    ~Recorder();

    bool open(const std::filesystem::path& folder, const WvRecordOptions& options);
    bool close(WvRecordSummary* summary);
    void addVideo(SourceId source, const void* format, const void* data, uint32_t length);
    void setRemoteExcluded(uint32_t key, bool excluded);

  private:
    void run(std::unique_ptr<Recording> recording);

    std::mutex mutex_;
    std::condition_variable wake_;
    bool accepting_ = false;  // frames are queued
    bool closing_ = false;
    std::thread writer_;
    std::deque<IncomingFrame> queue_;
    size_t queuedBytes_ = 0;
    std::unordered_set<SourceId> gapped_;
    std::unordered_set<uint32_t> excluded_;
    std::chrono::steady_clock::time_point began_;
    uint32_t dropped_ = 0;
    WvRecordStopHandler onStopped_ = nullptr;
    void* context_ = nullptr;
    // Set by the writer thread when it ends, read after it is joined.
    RecordingCounts counts_;
    StopReason stopReason_ = StopReason::Running;
};

Recorder& recorder();

}  // namespace jov::wvrecord
