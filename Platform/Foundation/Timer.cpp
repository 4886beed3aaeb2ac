/*
 * Runs a block once or repeatedly through alarms on the installed clock. An alarm's action posts
 * to the main run loop, where alarmFired runs the block and then either invalidates the timer or
 * moves nextFire on and schedules another alarm. The shared state sits behind a mutex that is
 * released before the block runs, so the block may call invalidate or fire on its own timer.
 */
#include "Platform/Foundation/Timer.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/RunLoop.h"

#include <cmath>
#include <mutex>

namespace foundation {

struct Timer::State {
    mutable Mutex mutex;
    bool valid GUARDED_BY(mutex) = true;
    double nextFire GUARDED_BY(mutex) = 0; // clock uptime
    // Raised by schedule and invalidate, so a firing already posted to the run loop under an older
    // number is dropped in alarmFired.
    std::uint64_t generation GUARDED_BY(mutex) = 0;
    Clock::AlarmId alarm GUARDED_BY(mutex) = 0;
    std::shared_ptr<Clock> clock GUARDED_BY(mutex);
};

// A zero or negative interval becomes 0.0001 seconds, since alarmFired divides by it.
Timer::Timer(double interval, bool repeats, Block block)
    : interval_(interval > 0 ? interval : 0.0001), repeats_(repeats), block_(std::move(block)),
      state_(std::make_shared<State>()) {}

Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, Block block) {
    auto timer = std::make_shared<Timer>(interval, repeats, std::move(block));
    {
        MutexLock lock(timer->state_->mutex);
        timer->state_->nextFire = Clock::current()->uptime() + timer->interval_;
    }
    timer->schedule();
    return timer;
}

// The alarm's action holds the timer: that is what keeps a scheduled timer
// alive until it is invalidated.
void Timer::schedule() {
    MutexLock lock(state_->mutex);
    if (!state_->valid) return;
    auto self = std::static_pointer_cast<Timer>(shared_from_this());
    std::uint64_t generation = ++state_->generation;
    state_->clock = Clock::current();
    state_->alarm = state_->clock->scheduleAlarm(state_->nextFire, [self, generation] {
        RunLoop::main().post([self, generation] { self->alarmFired(generation); });
    });
}

void Timer::alarmFired(std::uint64_t generation) {
    {
        MutexLock lock(state_->mutex);
        if (!state_->valid || generation != state_->generation) return;
    }
    auto self = std::static_pointer_cast<Timer>(shared_from_this());
    block_(*this);
    if (!repeats_) {
        invalidate();
        return;
    }
    {
        MutexLock lock(state_->mutex);
        // The block may have invalidated the timer, so validity is read again before the next
        // alarm is set.
        if (!state_->valid) return;
        double now = Clock::current()->uptime();
        state_->nextFire += interval_;
        // Skips missed times but stays on the original grid: with interval 2, nextFire 10 and now
        // 15, the line above gives 12, then floor(3 / 2) + 1 = 2 more intervals give 16.
        if (state_->nextFire <= now)
            state_->nextFire += (std::floor((now - state_->nextFire) / interval_) + 1) * interval_;
    }
    schedule();
}

void Timer::fire() {
    if (!isValid()) return;
    auto self = std::static_pointer_cast<Timer>(shared_from_this());
    block_(*this);
    if (!repeats_) invalidate();
}

void Timer::invalidate() {
    std::shared_ptr<Clock> clock;
    Clock::AlarmId alarm;
    {
        MutexLock lock(state_->mutex);
        if (!state_->valid) return;
        state_->valid = false;
        ++state_->generation;
        clock = std::move(state_->clock);
        alarm = state_->alarm;
    }
    // Dropping the alarm may release the last reference to this timer.
    auto keepAlive = shared_from_this();
    if (clock) clock->cancelAlarm(alarm);
}

bool Timer::isValid() const {
    MutexLock lock(state_->mutex);
    return state_->valid;
}

Date Timer::fireDate() const {
    MutexLock lock(state_->mutex);
    // nextFire is an uptime, so its distance from the current uptime is added to the wall-clock
    // date.
    return Date::now().dateByAddingTimeInterval(state_->nextFire - Clock::current()->uptime());
}

} // namespace foundation
