/*
 * Samples the environment's sensors at a steady interval and passes the samples to a handler on a
 * queue. A clock alarm calls fire, which arms the next alarm, reads the sensors and queues one
 * handler call. A manager's working data sits in a State behind one mutex. Alarms and queued calls
 * carry the number of their run and do nothing once generation has moved past it. Errors reach the
 * handlers by the same queued route.
 */
#include "Platform/Motion/MotionManager.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/WeakList.h"
#include "Platform/Motion/Environment.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace motion {

// Shared with the clock alarms and the queued samples, which hold it weakly.
struct MotionManager::State : std::enable_shared_from_this<State> {
    // The states of managers that ever started updates, process-wide.
    static foundation::WeakList<State>& running() {
        // Allocated once and never destroyed, so the list stays usable while other statics are
        // torn down at exit.
        static auto* list = new foundation::WeakList<State>();
        return *list;
    }

    mutable foundation::Mutex mutex;
    double interval GUARDED_BY(mutex) = MinimumUpdateInterval;
    bool active GUARDED_BY(mutex) = false;
    // Changes with every start, stop and re-timing, so late alarms and
    // queued samples of an earlier run are dropped.
    std::uint64_t generation GUARDED_BY(mutex) = 0;
    std::shared_ptr<foundation::OperationQueue> queue GUARDED_BY(mutex);
    DeviceMotionHandler handler GUARDED_BY(mutex);
    std::shared_ptr<foundation::Clock> clock GUARDED_BY(mutex);
    foundation::Clock::AlarmId alarm GUARDED_BY(mutex) = 0;
    double start GUARDED_BY(mutex) = 0;
    std::uint64_t tick GUARDED_BY(mutex) = 0;

    // Locked: schedules sample number `tick` + 1 of the current run.
    void armLocked() REQUIRES(mutex) {
        ++tick;
        // Deadlines count from the start of the run, not from the last alarm, so lateness does not
        // add up: with start 100 and interval 0.5, sample 3 is due at 101.5 however late sample 2
        // came.
        const double deadline = start + interval * static_cast<double>(tick);
        alarm = clock->scheduleAlarm(deadline, [weak = weak_from_this(), generation = generation] {
            if (const auto state = weak.lock()) state->fire(generation);
        });
    }

    // Locked: begins a run timed from now.
    void beginRunLocked() REQUIRES(mutex) {
        ++generation;
        // Kept for the whole run, so that start, the deadlines and the cancelling refer to one
        // clock even if another is installed meanwhile.
        clock = foundation::Clock::current();
        start = clock->uptime();
        tick = 0;
        armLocked();
    }

    // Locked: ends the current run.
    void endRunLocked() REQUIRES(mutex) {
        // Covers what cancelling the alarm cannot: an alarm already firing and samples already
        // queued.
        ++generation;
        if (clock) clock->cancelAlarm(alarm);
        clock = nullptr;
    }

    void fire(std::uint64_t run) {
        foundation::MutexLock lock(mutex);
        if (!active || run != generation) return;
        // With start 100, interval 0.5 and now 101.7, the quotient 3.4 gives tick 3, so the next
        // sample is number 4, at 102. The 1e-9 keeps a quotient rounded just under a whole number
        // from counting one short and arming the same instant again.
        const double now = clock->uptime();
        // A late clock skips the samples it missed.
        tick = std::max(tick, static_cast<std::uint64_t>(std::floor((now - start) / interval + 1e-9)));
        // Armed before the sensor checks, so a missing reading skips one sample without ending the
        // run.
        armLocked();
        const auto environment = Environment::shared();
        if (!environment->isDeviceMotionAvailable()) return;
        auto reading = environment->deviceMotion();
        if (!reading) return;
        reading->timestamp = now;
        enqueueLocked(std::make_shared<const DeviceMotion>(*reading), nullptr);
    }

    // Locked: queues one call of the handler for the current run.
    void enqueueLocked(std::shared_ptr<const DeviceMotion> sample, foundation::ErrorPtr error) REQUIRES(mutex) {
        queue->addOperationWithBlock([weak = weak_from_this(), run = generation, handler = handler,
                                      sample = std::move(sample), error = std::move(error)] {
            const auto state = weak.lock();
            if (!state) return;
            {
                foundation::MutexLock lock(state->mutex);
                if (!state->active || run != state->generation) return;
            }
            // The lock is released by now, so the handler can stop, restart or re-time its own
            // manager, which takes the same mutex.
            handler(sample, error);
        });
    }
};

MotionManager::MotionManager() : state_(std::make_shared<State>()) {}

MotionManager::~MotionManager() {
    foundation::MutexLock lock(state_->mutex);
    if (state_->active) state_->endRunLocked();
    state_->active = false;
}

bool MotionManager::isDeviceMotionAvailable() const { return Environment::shared()->isDeviceMotionAvailable(); }

double MotionManager::deviceMotionUpdateInterval() const {
    foundation::MutexLock lock(state_->mutex);
    return state_->interval;
}

void MotionManager::setDeviceMotionUpdateInterval(double seconds) {
    foundation::MutexLock lock(state_->mutex);
    // The minimum also keeps the interval above zero, since fire divides by it; 0 or a negative
    // value becomes 0.01.
    state_->interval = std::max(MinimumUpdateInterval, seconds);
    if (state_->active) {
        // A new run makes the next sample due one new interval from now and drops those still
        // queued.
        state_->endRunLocked();
        state_->beginRunLocked();
    }
}

void MotionManager::startDeviceMotionUpdates(AttitudeReferenceFrame referenceFrame,
                                             std::shared_ptr<foundation::OperationQueue> queue,
                                             DeviceMotionHandler handler) {
    const auto environment = Environment::shared();
    foundation::MutexLock lock(state_->mutex);
    environment->record({Environment::RequestKind::StartDeviceMotionUpdates, this, referenceFrame, state_->interval});
    // The old run ends before the checks below, so a restart without sensors or a handler leaves
    // the manager stopped.
    if (state_->active) state_->endRunLocked();
    state_->active = false;
    if (!environment->isDeviceMotionAvailable() || !handler) return;
    state_->queue = queue ? std::move(queue) : foundation::OperationQueue::mainQueue();
    state_->handler = std::move(handler);
    state_->active = true;
    state_->beginRunLocked();
    State::running().add(state_);
}

void MotionManager::stopDeviceMotionUpdates() {
    const auto environment = Environment::shared();
    foundation::MutexLock lock(state_->mutex);
    environment->record({Environment::RequestKind::StopDeviceMotionUpdates, this, {}, state_->interval});
    if (state_->active) state_->endRunLocked();
    state_->active = false;
}

bool MotionManager::isDeviceMotionActive() const {
    foundation::MutexLock lock(state_->mutex);
    return state_->active;
}

void MotionManager::deliverError(const foundation::ErrorPtr& error) {
    State::running().forEach([&](const std::shared_ptr<State>& state) {
        foundation::MutexLock lock(state->mutex);
        // The list can also hold stopped managers, hence the check. An error does not end the run;
        // sampling goes on after it.
        if (state->active) state->enqueueLocked(nullptr, error);
    });
}

std::size_t MotionManager::activeCount() {
    std::size_t count = 0;
    State::running().forEach([&](const std::shared_ptr<State>& state) {
        foundation::MutexLock lock(state->mutex);
        count += state->active ? 1 : 0;
    });
    return count;
}

} // namespace motion
