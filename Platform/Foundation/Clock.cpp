/*
 * Provides a clock that follows the system and one that moves only when told, both with alarms
 * kept in an AlarmTable. The system clock runs its own thread, which sleeps until the earliest
 * deadline or a change to the table. The manual clock has no thread: advance() fires due alarms on
 * its caller's thread. In both, an alarm is taken out of the table under the mutex and run after
 * unlocking, so its action may schedule or cancel alarms on the same clock.
 */
#include "Platform/Foundation/Clock.h"

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/RunLoop.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include <time.h>

namespace foundation {

namespace {

// Pending alarms ordered by deadline, ties by scheduling order.
class AlarmTable {
public:
    Clock::AlarmId add(double deadline, std::function<void()> fire) {
        Clock::AlarmId id = ++lastId_;
        // Map iterators stay valid while other entries come and go, so byId_ can store them and
        // cancel without searching by deadline.
        auto it = byDeadline_.emplace(Key{deadline, id}, std::move(fire)).first;
        byId_.emplace(id, it);
        return id;
    }
    void remove(Clock::AlarmId id) {
        auto found = byId_.find(id);
        // Cancelling an alarm that has fired, was cancelled or never existed does nothing.
        if (found == byId_.end()) return;
        byDeadline_.erase(found->second);
        byId_.erase(found);
    }
    bool empty() const { return byDeadline_.empty(); }
    std::size_t size() const { return byDeadline_.size(); }
    // The table must not be empty; callers check empty() first, as popEarliest() needs too.
    double earliestDeadline() const { return byDeadline_.begin()->first.deadline; }
    // Removes the earliest alarm and returns its deadline and action.
    std::pair<double, std::function<void()>> popEarliest() {
        auto it = byDeadline_.begin();
        std::pair<double, std::function<void()>> result{it->first.deadline, std::move(it->second)};
        byId_.erase(it->first.id);
        byDeadline_.erase(it);
        return result;
    }

private:
    struct Key {
        double deadline;
        Clock::AlarmId id;
        // The id keeps keys unique. With the deadline alone, a second alarm for the same moment
        // would not be inserted.
        bool operator<(const Key& o) const { return deadline < o.deadline || (deadline == o.deadline && id < o.id); }
    };
    using Map = std::map<Key, std::function<void()>>;
    Map byDeadline_;
    std::unordered_map<Clock::AlarmId, Map::iterator> byId_;
    Clock::AlarmId lastId_ = 0;
};

} // namespace

Clock::~Clock() = default;

// The installed slot is never destroyed: alarm threads and workers may read
// it during exit.
std::shared_ptr<Clock> Clock::makeInstalledDefault() { return std::make_shared<SystemClock>(); }

// MARK: - SystemClock

struct SystemClock::State {
    Mutex mutex;
    std::condition_variable changed;
    AlarmTable alarms GUARDED_BY(mutex);
    bool stopping GUARDED_BY(mutex) = false;
    std::thread thread;
};

namespace {
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double callingThreadTime() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}
} // namespace

SystemClock::SystemClock() : state_(std::make_shared<State>()) {
    // The thread holds its own reference to the state, so the state outlives the clock if the
    // destructor has to detach.
    state_->thread = std::thread([state = state_] {
        MutexLock lock(state->mutex);
        while (!state->stopping) {
            if (state->alarms.empty()) {
                lock.wait(state->changed);
                continue;
            }
            double wait = state->alarms.earliestDeadline() - steadySeconds();
            if (wait > 0) {
                // After waking for whatever reason, the loop starts over, since the earliest alarm
                // may have changed or been cancelled meanwhile.
                lock.waitFor(state->changed, std::chrono::duration<double>(wait));
                continue;
            }
            auto fire = state->alarms.popEarliest().second;
            lock.unlock();
            fire();
            // Destroys the action while unlocked, because what it captured may call the clock as
            // it is destroyed, or even hold the last reference to it.
            fire = nullptr;
            lock.lock();
        }
    });
}

SystemClock::~SystemClock() {
    {
        MutexLock lock(state_->mutex);
        // The loop ends at its next check, and alarms still pending never fire.
        state_->stopping = true;
    }
    state_->changed.notify_all();
    // The last reference can be dropped inside an alarm's action, on the alarm thread itself. A
    // thread cannot join itself, so it is detached and leaves the loop once the action returns.
    if (state_->thread.get_id() == std::this_thread::get_id()) {
        state_->thread.detach();
    } else {
        state_->thread.join();
    }
}

double SystemClock::uptime() const { return steadySeconds(); }

Date SystemClock::now() const {
    return Date(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
}

double SystemClock::threadTime() const { return callingThreadTime(); }

Clock::AlarmId SystemClock::scheduleAlarm(double deadline, std::function<void()> fire) {
    AlarmId id;
    {
        MutexLock lock(state_->mutex);
        id = state_->alarms.add(deadline, std::move(fire));
    }
    // Wakes the thread in case this deadline is earlier than the one it is waiting for.
    state_->changed.notify_all();
    return id;
}

void SystemClock::cancelAlarm(AlarmId id) {
    MutexLock lock(state_->mutex);
    // Needs no wake-up: at worst the thread wakes at the old deadline and waits again. An action
    // already taken from the table still runs.
    state_->alarms.remove(id);
}

// MARK: - ManualClock

struct ManualClock::State {
    State(double uptime, double wallMinusUptime) : uptime(uptime), wallMinusUptime(wallMinusUptime) {}

    mutable Mutex mutex;
    double uptime GUARDED_BY(mutex);
    // Keeps wall time in step with uptime: starting at uptime 100 and date 1000 it is 900, so
    // after advancing 5 seconds now() gives 1005.
    double wallMinusUptime GUARDED_BY(mutex);
    // Set by a test, else the calling thread's own.
    std::optional<double> threadTime GUARDED_BY(mutex);
    double threadTimePerReading GUARDED_BY(mutex) = 0;
    AlarmTable alarms GUARDED_BY(mutex);
};

ManualClock::ManualClock(double uptime, Date now)
    : state_(std::make_shared<State>(uptime, now.timeIntervalSince1970() - uptime)) {}

ManualClock::~ManualClock() = default;

double ManualClock::uptime() const {
    MutexLock lock(state_->mutex);
    return state_->uptime;
}

Date ManualClock::now() const {
    MutexLock lock(state_->mutex);
    return Date(state_->uptime + state_->wallMinusUptime);
}

double ManualClock::threadTime() const {
    MutexLock lock(state_->mutex);
    if (!state_->threadTime) return callingThreadTime();
    // Returns the value before adding the step: with 0.5 per reading, successive calls give 0, 0.5
    // and 1.
    const double time = *state_->threadTime;
    *state_->threadTime += state_->threadTimePerReading;
    return time;
}

void ManualClock::setThreadTimePerReading(double seconds) {
    MutexLock lock(state_->mutex);
    // Switches from the real thread time to a simulated one starting at 0; a later call keeps the
    // time reached.
    state_->threadTime = state_->threadTime.value_or(0);
    state_->threadTimePerReading = std::max(0.0, seconds);
}

Clock::AlarmId ManualClock::scheduleAlarm(double deadline, std::function<void()> fire) {
    MutexLock lock(state_->mutex);
    return state_->alarms.add(deadline, std::move(fire));
}

void ManualClock::cancelAlarm(AlarmId id) {
    MutexLock lock(state_->mutex);
    state_->alarms.remove(id);
}

std::size_t ManualClock::pendingAlarmCount() const {
    MutexLock lock(state_->mutex);
    return state_->alarms.size();
}

void ManualClock::advance(double seconds) {
    const bool onMain = RunLoop::isMainThread();
    double target;
    {
        MutexLock lock(state_->mutex);
        // The target is fixed up front, and a negative step counts as 0.
        target = state_->uptime + std::max(0.0, seconds);
    }
    // Tasks already queued on the main run loop go first, as they may schedule alarms that fall
    // within this step.
    if (onMain) RunLoop::main().runPendingTasks();
    for (;;) {
        std::function<void()> fire;
        {
            MutexLock lock(state_->mutex);
            // Looks at the table afresh each round, so new alarms count too: from 10, advance(5)
            // with alarms at 12 and 14, the first adding one at 13, fires 12, 13, 14 and ends at
            // 15.
            if (state_->alarms.empty() || state_->alarms.earliestDeadline() > target) break;
            auto [deadline, action] = state_->alarms.popEarliest();
            // The action sees its own deadline as the current time; an overdue alarm does not turn
            // the clock back.
            state_->uptime = std::max(state_->uptime, deadline);
            fire = std::move(action);
        }
        fire();
        fire = nullptr;
        if (onMain) RunLoop::main().runPendingTasks();
    }
    {
        MutexLock lock(state_->mutex);
        // An action may itself have advanced the clock past the target, and uptime must not go
        // back.
        state_->uptime = std::max(state_->uptime, target);
    }
    if (onMain) RunLoop::main().runPendingTasks();
}

ManualClock::Scope::Scope(double uptime, Date now)
    : clock_(std::make_shared<ManualClock>(uptime, now)), installed_(clock_) {}

ManualClock::Scope::~Scope() = default;

} // namespace foundation
