// Queueing on the engine's threads, writing on the recorder's own.
#include "recorder.h"

#include <unistd.h>

#include <cstring>
#include <ctime>
#include <system_error>

#include "file_names.h"

namespace jov::wvrecord {
namespace {

// These are used when an option is 0: 2 << 30 bytes is 2 GiB.
constexpr uint64_t kDefaultMaxFileBytes = uint64_t{2} << 30;
constexpr uint32_t kDefaultGatherMs = 6000;

// A null format stays nothing; otherwise exactly kBitmapHeaderSize bytes are read from it.
std::optional<PictureSize> formatSize(const void* format) {
    if (!format) return std::nullopt;
    return readFormatHeader(std::span(static_cast<const uint8_t*>(format), kBitmapHeaderSize));
}

}  // namespace

// Closes a recording still open when the instance is destroyed, joining the writer thread before
// the members it uses go; with none open, close returns at once.
Recorder::~Recorder() {
    close(nullptr);
}

bool Recorder::open(const std::filesystem::path& folder, const WvRecordOptions& options) {
    std::lock_guard lock(mutex_);
    // A joinable writer thread is what makes a recording open; close joins it, and then open can
    // succeed again.
    if (writer_.joinable()) return false;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The error from create_directories is ignored: the directory test and the write-access check
    // decide.
    if (!std::filesystem::is_directory(folder, error) || ::access(folder.c_str(), W_OK) != 0) {
        return false;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    RecordingSettings settings{folder, recordingStem(local),
                               options.maxFileBytes ? options.maxFileBytes : kDefaultMaxFileBytes,
                               options.gatherMs ? options.gatherMs : kDefaultGatherMs};
    onStopped_ = options.onStopped;
    context_ = options.context;
    // Per-recording state is reset under the lock, while excluded_ is kept, so exclusions outlast
    // recordings.
    queue_.clear();
    queuedBytes_ = 0;
    gapped_.clear();
    dropped_ = 0;
    closing_ = false;
    accepting_ = true;
    // Frame times count from here, so each recording's times start near 0.
    began_ = std::chrono::steady_clock::now();
    // The Recording moves into the thread and lives only there, so file work never takes the lock.
    writer_ = std::thread(&Recorder::run, this, std::make_unique<Recording>(std::move(settings)));
    return true;
}

bool Recorder::close(WvRecordSummary* summary) {
    {
        std::lock_guard lock(mutex_);
        if (!writer_.joinable()) return false;
        // accepting_ stops new frames, and closing_ then lets the writer take its last batch and
        // finish.
        accepting_ = false;
        closing_ = true;
    }
    wake_.notify_all();
    // The join happens without the lock, because the writer needs the lock to drain the queue.
    writer_.join();
    if (summary) {
        // dropped_ is the queue's own count; the other figures are the writer's last copy of the
        // Recording's counts.
        std::lock_guard lock(mutex_);
        *summary = WvRecordSummary{counts_.files, counts_.framesWritten, dropped_,
                                   counts_.framesSkipped, static_cast<int>(stopReason_)};
    }
    return true;
}

void Recorder::addVideo(SourceId source, const void* format, const void* data, uint32_t length) {
    // Empty or oversized frames are refused before any lock or copy.
    if (!data || length == 0 || length > kMaxFrameBytes) return;
    {
        std::lock_guard lock(mutex_);
        // This early check skips the copy when nothing is being recorded.
        if (!accepting_) return;
    }
    // Copied outside the lock: only the queueing itself is shared.
    IncomingFrame frame{source, formatSize(format), {}, 0, false};
    const auto* bytes = static_cast<const uint8_t*>(data);
    frame.data.assign(bytes, bytes + length);
    {
        std::lock_guard lock(mutex_);
        // Checked again, because close or an exclusion may have come while the frame was copied.
        if (!accepting_ || (source != kLocalSource && excluded_.contains(uint32_t(source)))) {
            return;
        }
        // On a full queue the frame is dropped and its source marked gapped, so the source's next
        // queued frame carries afterGap and its track waits for a key frame.
        if (queue_.size() >= kMaxQueuedFrames || queuedBytes_ + length > kMaxQueuedBytes) {
            ++dropped_;
            gapped_.insert(source);
            return;
        }
        // Stamped under the lock, so the queue is in time order.
        frame.ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - began_)
                       .count();
        // erase returns 1 only for the first frame after a drop, so each gap sets afterGap on
        // exactly one frame.
        frame.afterGap = gapped_.erase(source) > 0;
        queuedBytes_ += length;
        queue_.push_back(std::move(frame));
    }
    wake_.notify_one();
}

void Recorder::setRemoteExcluded(uint32_t key, bool excluded) {
    std::lock_guard lock(mutex_);
    if (excluded) {
        excluded_.insert(key);
    } else if (excluded_.erase(key) > 0) {
        // Only a key that was excluded is marked, so its next frame comes flagged afterGap.
        gapped_.insert(key);  // back from his next key frame
    }
}

void Recorder::run(std::unique_ptr<Recording> recording) {
    bool reported = false;
    std::unique_lock lock(mutex_);
    while (true) {
        // The thread wakes for a frame or for close; the queue is taken whole and the lock
        // released while writing, so producers block only for the swap.
        wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
        std::deque<IncomingFrame> batch;
        batch.swap(queue_);
        queuedBytes_ = 0;
        // closing_ is read together with the batch: accepting_ was cleared under the same lock, so
        // no frame arrives after this last batch.
        const bool closing = closing_;
        lock.unlock();
        for (auto& frame : batch) recording->add(std::move(frame));
        if (closing) recording->finish();
        const StopReason reason = recording->stopReason();
        // Only the first stop is reported; new frames are refused from then on, and the handler
        // runs without the lock held.
        if (reason != StopReason::Running && !reported) {
            reported = true;
            {
                std::lock_guard stopLock(mutex_);
                accepting_ = false;
            }
            if (onStopped_) onStopped_(context_, static_cast<int>(reason));
        }
        lock.lock();
        // Counts and reason are copied under the lock after every batch for close's summary.
        counts_ = recording->counts();
        stopReason_ = reason;
        if (closing) break;
    }
    lock.unlock();
    // The Recording, with any file it still holds, is destroyed on this thread before join
    // returns.
    recording.reset();
}

Recorder& recorder() {
    static Recorder instance;
    return instance;
}

}  // namespace jov::wvrecord
