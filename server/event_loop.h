// The server's event loop on epoll: file descriptors with a handler each, one-shot timers in a
// heap, work handed in from other threads (an eventfd wakes the loop) and work deferred to the
// end of the current turn. A turn costs what its events cost, however many sockets are idle.
#pragma once

#include <sys/epoll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <unordered_map>
#include <vector>

namespace jov::server {

class EventLoop {
  public:
    using Clock = std::chrono::steady_clock;
    using FdHandler = std::function<void(uint32_t epollEvents)>;
    using Task = std::function<void()>;
    using TimerId = uint64_t;

    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Calls `handler` with the epoll events (EPOLLIN, EPOLLOUT, ...) while `fd` is watched
    // (level-triggered). An event already fetched for an fd unwatched meanwhile is not called.
    void watch(int fd, uint32_t events, FdHandler handler);
    void change(int fd, uint32_t events);
    void unwatch(int fd);

    // Runs `task` once at `when` (or the first turn after it); cancelling an unknown or spent
    // timer does nothing.
    TimerId at(Clock::time_point when, Task task);
    TimerId after(Clock::duration delay, Task task) {
        return at(Clock::now() + delay, std::move(task));
    }
    void cancel(TimerId timer);

    // Runs `task` once this turn's events are handled (in order; deferred work may defer more).
    void defer(Task task);
    // From any thread: runs `task` on the loop's thread soon.
    void post(Task task);

    // One turn: waits up to `maxWait` for events (less when a timer is due), then runs
    // handlers, due timers and deferred work. False once quit() was called.
    bool runOnce(std::chrono::milliseconds maxWait);
    // Turns until quit().
    void run();
    void quit() { quit_ = true; }

  private:
    struct Watch {
        int fd;
        FdHandler handler;
    };
    void runTimers();
    void runPosted();
    void runDeferred();

    int epoll_ = -1;
    int wake_ = -1;  // eventfd for post()
    bool quit_ = false;
    uint64_t nextKey_ = 1;
    std::unordered_map<uint64_t, Watch> watches_;  // by key (epoll's data): stale events miss
    std::unordered_map<int, uint64_t> keys_;       // fd -> key
    TimerId nextTimer_ = 1;
    using Due = std::pair<Clock::time_point, TimerId>;
    std::priority_queue<Due, std::vector<Due>, std::greater<>> heap_;
    std::unordered_map<TimerId, Task> timers_;
    std::vector<Task> deferred_;
    std::mutex postedLock_;
    std::vector<Task> posted_;
    std::vector<epoll_event> events_;
};

}  // namespace jov::server
