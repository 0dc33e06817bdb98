// The conference window's and the login dialog's timers on QTimer, by number: the core's timers
// (0 login, 1, 2, 11, 12, the queue dialogs' 1001 and 1002) and the shell's announcement timers
// 100 + j. Each tick calls one handler with the timer's number. A scale makes every period
// shorter or longer (tests and demos run the protocol's waits faster).
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

#include "client/workspace/timers.h"

namespace jov::client::link {

class TimerSet : public Timers {
  public:
    explicit TimerSet(std::function<void(int timer)> onTick, double scale = 1.0);
    ~TimerSet() override;
    TimerSet(const TimerSet&) = delete;
    TimerSet& operator=(const TimerSet&) = delete;

    // Timers: the core's numbered timers.
    void start(TimerId timer, int periodMs) override { start(static_cast<int>(timer), periodMs); }
    void stop(TimerId timer) override { stop(static_cast<int>(timer)); }

    // Starts timer `timer`, or restarts it with the new period when it runs.
    void start(int timer, int periodMs);
    void stop(int timer);
    void stopAll();
    bool running(int timer) const;
    // The period a timer of `periodMs` really runs with (at least 1 ms).
    int scaled(int periodMs) const;

  private:
    QObject context_;
    std::function<void(int)> onTick_;
    double scale_;
    std::map<int, std::unique_ptr<QTimer>> timers_;
};

}  // namespace jov::client::link
