// SIGTERM and SIGINT (stop) and SIGHUP (re-read the configuration) as events of the loop: they
// are blocked and read from a signalfd, so both happen on the loop's thread, outside any signal
// handler. Create it before any other thread, so that every thread inherits the blocked
// signals.
#pragma once

#include <functional>

#include "server/event_loop.h"

namespace jov::server {

// Blocks the signals StopSignals reads in the calling thread, and so in every thread it starts
// afterwards. A program that starts threads before its StopSignals exists calls this first.
void blockStopSignals();

class StopSignals {
  public:
    // Without `reloadRequested`, SIGHUP stops the server as its default action would.
    StopSignals(EventLoop& loop, std::function<void(int signalNumber)> stopRequested,
                std::function<void()> reloadRequested = {});
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    EventLoop& loop_;
    int fd_ = -1;
};

}  // namespace jov::server
