// A thread with its own bounded first-in-first-out queue: entries posted from other threads are
// handled one at a time, oldest first. A full queue drops its oldest entry and counts it, so a
// slow consumer costs old sound, never unbounded memory. Stopping ends the thread at once and
// discards what is still queued.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace jov::wvaudio {

template <typename T>
class QueueWorker {
  public:
    using Handler = std::function<void(T&)>;

    QueueWorker(size_t capacity, Handler handler)
        : capacity_(capacity), handler_(std::move(handler)) {}
    ~QueueWorker() { stop(); }

    QueueWorker(const QueueWorker&) = delete;
    QueueWorker& operator=(const QueueWorker&) = delete;

    // Throws std::system_error when no thread can be started (then nothing runs).
    void start() {
        stop();
        {
            std::lock_guard lock(mutex_);
            quit_ = false;
        }
        thread_ = std::thread([this] { run(); });
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
            entries_.clear();
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

    // Queues an entry for the thread; what is posted while it is stopped is discarded by the
    // next start.
    void post(T entry) {
        {
            std::lock_guard lock(mutex_);
            if (entries_.size() >= capacity_) {
                entries_.pop_front();
                ++dropped_;
            }
            entries_.push_back(std::move(entry));
        }
        wake_.notify_one();
    }

    size_t queued() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }
    size_t dropped() const {
        std::lock_guard lock(mutex_);
        return dropped_;
    }

  private:
    void run() {
        for (;;) {
            std::optional<T> entry;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return quit_ || !entries_.empty(); });
                if (quit_) return;
                entry.emplace(std::move(entries_.front()));
                entries_.pop_front();
            }
            handler_(*entry);
        }
    }

    const size_t capacity_;
    const Handler handler_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<T> entries_;
    bool quit_ = true;
    size_t dropped_ = 0;
    std::thread thread_;
};

}  // namespace jov::wvaudio
