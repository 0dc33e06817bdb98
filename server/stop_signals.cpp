// SIGTERM, SIGINT and SIGHUP through a signalfd.
#include "server/stop_signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace jov::server {

namespace {

sigset_t stopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void blockStopSignals() {
    const sigset_t set = stopSet();
    // The mask is per thread and inherited by threads started afterwards, so it must run before
    // any other thread exists, or a stop signal could go to a thread that never reads the
    // signalfd.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignals::StopSignals(EventLoop& loop, std::function<void(int)> stopRequested,
                         std::function<void()> reloadRequested)
    : loop_(loop) {
    // A signalfd only receives signals that are blocked; unblocked, their default action would run
    // instead.
    blockStopSignals();
    const sigset_t set = stopSet();
    fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd_ < 0) throw std::runtime_error("cannot create the signal descriptor");
    // A client that vanishes must not kill the server through a write to its socket.
    std::signal(SIGPIPE, SIG_IGN);
    loop_.watch(fd_, EPOLLIN,
                [this, stopRequested = std::move(stopRequested),
                 reloadRequested = std::move(reloadRequested)](uint32_t) {
                    signalfd_siginfo info{};
                    // The descriptor is non-blocking, so each wakeup reads every queued signal and
                    // ends when read returns less than a full record.
                    while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                        const int number = static_cast<int>(info.ssi_signo);
                        // Without a reload callback SIGHUP falls through to stopRequested like
                        // SIGTERM and SIGINT.
                        if (number == SIGHUP && reloadRequested) {
                            reloadRequested();
                        } else {
                            stopRequested(number);
                        }
                    }
                });
}

StopSignals::~StopSignals() {
    loop_.unwatch(fd_);
    ::close(fd_);
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace jov::server
