// Numbered timers on QTimer.
#include "client/link/timer_set.h"

#include <algorithm>
#include <cmath>

namespace jov::client::link {

TimerSet::TimerSet(std::function<void(int)> onTick, double scale)
    : onTick_(std::move(onTick)), scale_(scale > 0 ? scale : 1.0) {}

TimerSet::~TimerSet() {
    stopAll();
}

int TimerSet::scaled(int periodMs) const {
    return std::max(1, static_cast<int>(std::lround(periodMs * scale_)));
}

void TimerSet::start(int timer, int periodMs) {
    auto& slot = timers_[timer];
    if (!slot) {
        slot = std::make_unique<QTimer>();
        // Ticks go through the context, so none arrives once the set is gone.
        QObject::connect(slot.get(), &QTimer::timeout, &context_, [this, timer] {
            if (onTick_) onTick_(timer);
        });
    }
    slot->start(scaled(periodMs));
}

void TimerSet::stop(int timer) {
    // A timer is stopped, never destroyed, so that a tick handler may stop its own timer.
    const auto it = timers_.find(timer);
    if (it != timers_.end()) it->second->stop();
}

void TimerSet::stopAll() {
    for (auto& [number, timer] : timers_) timer->stop();
}

bool TimerSet::running(int timer) const {
    const auto it = timers_.find(timer);
    return it != timers_.end() && it->second->isActive();
}

}  // namespace jov::client::link
