// SIGTERM and SIGINT as events of the loop: both are blocked and read from a signalfd, so
// shutting down happens on the loop's thread, outside any signal handler. Create it before
// any other thread, so that every thread inherits the blocked signals.
#pragma once

#include <functional>

#include "server/event_loop.h"

namespace jov::server {

class StopSignals {
  public:
    StopSignals(EventLoop& loop, std::function<void(int signalNumber)> stopRequested);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    EventLoop& loop_;
    int fd_ = -1;
};

}  // namespace jov::server
