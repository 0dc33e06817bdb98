// Timers of the conference window and the queue dialogs. The shell runs them and calls the
// core's onTimer with the id at each tick.
#pragma once

namespace jov::client {

enum class TimerId : int {
    Login = 0,                 // 1000 ms, the login dialog's time-out (not the core's)
    CreateWait = 1,            // 1000 ms, started by create
    StartupLock = 2,           // 1000 ms, started at start-up and by apply
    InvitationCountdown = 11,  // 2000 ms, always running
    KeepAlive = 12,            // 18000 ms
    ApplicationQueue = 1001,   // 1000 ms, the application-queue dialog's own timer
    InvitationQueue = 1002,    // 1000 ms, the invitation-queue dialog's own timer
};
// The announcement timers 100..115 of the media sockets are the shell's (see link_rules.h).

class Timers {
  public:
    virtual ~Timers() = default;
    // Starts the timer, or restarts it when it runs.
    virtual void start(TimerId timer, int periodMs) = 0;
    virtual void stop(TimerId timer) = 0;
};

}  // namespace jov::client
