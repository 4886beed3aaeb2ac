/*
 * Plays a list of timed actions by scheduling one clock alarm for each when the replay starts. The
 * steps outlive a run, so the same replay can start again, and starting first stops the run before
 * it. Each start makes a fresh run object whose mutex guards the state that the alarms and the
 * replay share.
 */
#include "Platform/Foundation/TimedReplay.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Mutex.h"

#include <algorithm>
#include <mutex>

namespace foundation {

// The alarms of one run; shared with them, so an action that fires after
// the replay stopped or went away finds the run cancelled.
struct TimedReplay::Run {
    Mutex mutex;
    std::shared_ptr<Clock> clock;
    std::vector<Clock::AlarmId> alarms GUARDED_BY(mutex);
    std::size_t remaining GUARDED_BY(mutex) = 0;
    bool cancelled GUARDED_BY(mutex) = false;
};

TimedReplay::TimedReplay() = default;

TimedReplay::~TimedReplay() { stop(); }

void TimedReplay::add(double time, std::function<void()> action) { steps_.push_back({time, std::move(action)}); }

void TimedReplay::start(double lead) {
    stop();
    auto run = std::make_shared<Run>();
    run->clock = Clock::current();
    run_ = run;

    auto order = steps_;
    // Stable, so steps with equal times are scheduled in the order they were added.
    std::ranges::stable_sort(order, {}, &Step::time);
    const double start = run->clock->uptime();
    // Held until every alarm is scheduled, so an alarm firing early on another thread waits for
    // the full count.
    MutexLock lock(run->mutex);
    run->remaining = order.size();
    for (auto& step : order) {
        // The run owns the clock, so an alarm holding the run strongly could keep both alive in a
        // cycle.
        std::weak_ptr<Run> weakRun = run;
        // Negative times count as 0 and the lead moves every step earlier: start 100, time 2 and
        // lead 0.5 give 101.5.
        run->alarms.push_back(run->clock->scheduleAlarm(start + std::max(0.0, step.time) - lead,
                                                        [weakRun, action = std::move(step.action)] {
                                                            const auto run = weakRun.lock();
                                                            if (!run) return;
                                                            {
                                                                MutexLock lock(run->mutex);
                                                                if (run->cancelled) return;
                                                                --run->remaining;
                                                            }
                                                            // Runs after the lock is released, so the action may
                                                            // itself call stop() or remainingCount().
                                                            action();
                                                        }));
    }
}

void TimedReplay::stop() {
    const auto run = std::exchange(run_, nullptr);
    if (!run) return;
    MutexLock lock(run->mutex);
    // Stops an alarm that has already fired but is still waiting for the mutex, which cancelling
    // by id may come too late for.
    run->cancelled = true;
    run->remaining = 0;
    for (const auto id : run->alarms) run->clock->cancelAlarm(id);
}

std::size_t TimedReplay::remainingCount() const {
    if (!run_) return 0;
    MutexLock lock(run_->mutex);
    return run_->remaining;
}

} // namespace foundation
