// The server's event loop on epoll.
#include "server/event_loop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace jov::server {

namespace {

constexpr uint64_t kWakeKey = 0;  // epoll data of the eventfd; watches start at 1
// Ready descriptors beyond this many are reported by the next turn's epoll_wait.
constexpr size_t kEventsPerTurn = 1024;

}  // namespace

EventLoop::EventLoop() : events_(kEventsPerTurn) {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ < 0 || wake_ < 0) {
        throw std::runtime_error(std::string("cannot create the event loop: ") +
                                 std::strerror(errno));
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kWakeKey;
    // Key 0 marks the eventfd, which post() writes to so that another thread can wake the loop.
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
}

EventLoop::~EventLoop() {
    ::close(wake_);
    ::close(epoll_);
}

void EventLoop::watch(int fd, uint32_t events, FdHandler handler) {
    // Re-watching replaces the old registration, and the fresh key keeps events already fetched
    // for the old one from reaching the new handler.
    unwatch(fd);
    const uint64_t key = nextKey_++;
    epoll_event event{};
    event.events = events;
    event.data.u64 = key;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
        throw std::runtime_error(std::string("cannot watch a descriptor: ") + std::strerror(errno));
    }
    watches_.emplace(key, Watch{fd, std::move(handler)});
    keys_[fd] = key;
}

void EventLoop::change(int fd, uint32_t events) {
    const auto found = keys_.find(fd);
    if (found == keys_.end()) return;
    epoll_event event{};
    event.events = events;
    event.data.u64 = found->second;
    epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event);
}

void EventLoop::unwatch(int fd) {
    const auto found = keys_.find(fd);
    if (found == keys_.end()) return;
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    // Erasing the watch makes any event with this key still in this turn's list be skipped at the
    // lookup in runOnce.
    watches_.erase(found->second);
    keys_.erase(found);
}

EventLoop::TimerId EventLoop::at(Clock::time_point when, Task task) {
    const TimerId id = nextTimer_++;
    // The task is kept by id and the due time goes in the heap, so cancel() erases only the task;
    // dead heap entries are dropped when they reach the top.
    timers_.emplace(id, std::move(task));
    heap_.emplace(when, id);
    return id;
}

void EventLoop::cancel(TimerId timer) {
    // Its heap entry stays and is skipped when it comes up.
    timers_.erase(timer);
}

void EventLoop::defer(Task task) {
    deferred_.push_back(std::move(task));
}

void EventLoop::post(Task task) {
    {
        const std::lock_guard lock(postedLock_);
        posted_.push_back(std::move(task));
    }
    const uint64_t one = 1;
    // The eventfd counter adds up and one read in runOnce clears it, so many posts between turns
    // cost a single wake-up.
    [[maybe_unused]] const ssize_t wrote = ::write(wake_, &one, sizeof one);
}

bool EventLoop::runOnce(std::chrono::milliseconds maxWait) {
    if (quit_) return false;
    auto wait = maxWait;
    while (!heap_.empty() && timers_.count(heap_.top().second) == 0) heap_.pop();
    if (!heap_.empty()) {
        const auto untilDue =
            std::chrono::ceil<std::chrono::milliseconds>(heap_.top().first - Clock::now());
        wait = std::clamp(untilDue, std::chrono::milliseconds(0), wait);
    }
    // With deferred tasks waiting, epoll_wait polls without blocking so they run this turn.
    if (!deferred_.empty()) wait = std::chrono::milliseconds(0);
    const int count = epoll_wait(epoll_, events_.data(), static_cast<int>(events_.size()),
                                 static_cast<int>(wait.count()));
    for (int k = 0; k < count; ++k) {
        const uint64_t key = events_[static_cast<size_t>(k)].data.u64;
        if (key == kWakeKey) {
            uint64_t ignored = 0;
            [[maybe_unused]] const ssize_t got = ::read(wake_, &ignored, sizeof ignored);
            runPosted();
            continue;
        }
        const auto found = watches_.find(key);
        if (found == watches_.end()) continue;  // unwatched by an earlier handler of this turn
        // A copy: the handler may unwatch its own descriptor.
        const FdHandler handler = found->second.handler;
        handler(events_[static_cast<size_t>(k)].events);
    }
    runTimers();
    runDeferred();
    return !quit_;
}

void EventLoop::run() {
    while (runOnce(std::chrono::milliseconds(1000))) {
    }
}

void EventLoop::runTimers() {
    const auto now = Clock::now();
    while (!heap_.empty() && heap_.top().first <= now) {
        const TimerId id = heap_.top().second;
        heap_.pop();
        const auto found = timers_.find(id);
        if (found == timers_.end()) continue;
        // Taken out and erased before running, so the task may arm or cancel timers; a timer it
        // arms that is already due runs in this same pass.
        const Task task = std::move(found->second);
        timers_.erase(found);
        task();
    }
}

void EventLoop::runPosted() {
    std::vector<Task> tasks;
    {
        const std::lock_guard lock(postedLock_);
        // Swapped out under the lock and run without it, so a task may post again; such posts run
        // at the next wake-up.
        tasks.swap(posted_);
    }
    for (const Task& task : tasks) task();
}

void EventLoop::runDeferred() {
    // Index, not iterators: a task may defer more.
    for (size_t k = 0; k < deferred_.size(); ++k) {
        const Task task = std::move(deferred_[k]);
        // Tasks deferred while this one runs are appended and run in this same pass, before the
        // clear.
        task();
    }
    deferred_.clear();
}

}  // namespace jov::server
