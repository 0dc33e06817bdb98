// A few worker threads.
#include "server/worker_pool.h"

namespace jov::server {

WorkerPool::WorkerPool(unsigned threads) {
    // At least one thread is started even when `threads` is 0, so a queued job always has a
    // worker; each thread stays in work() until the destructor stops it.
    for (unsigned k = 0; k < std::max(threads, 1u); ++k) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard guard(lock_);
        // Set under the lock, so a worker that has just checked the predicate and is about to wait
        // cannot miss this wake-up.
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::run(std::function<void()> job) {
    {
        const std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::work() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
            // Workers go on taking jobs after stopping_ is set; only an empty queue ends the loop,
            // so the joins wait for every queued job.
            if (jobs_.empty()) return;  // stopping, and nothing is left
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs outside the lock, so run() and the other workers are not held up by a long job.
        job();
    }
}

}  // namespace jov::server
