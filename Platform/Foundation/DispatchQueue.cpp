/*
 * Runs blocks on queues, groups, semaphores and timers on top of a worker pool, the main run loop
 * and a clock. Every submission to a queue goes through submit(): main-queue blocks go to the run
 * loop, the others wait in a mutex-guarded state until startReadyItems() hands them to the pool,
 * and runItem() picks what follows when a block ends. That state is shared with the pool tasks, so
 * blocks already queued still run after the queue object is gone. Group and semaphore time-outs
 * share one clock-driven wait, and timers chain one alarm to the next and put their handlers on a
 * queue.
 */
#include "Platform/Foundation/DispatchQueue.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/WorkerPool.h"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>

namespace foundation {

// Blocks of a serial or concurrent queue wait in `items`; `running` counts
// the blocks on worker threads, `exclusive` is set while a serial block or a
// barrier runs.
struct DispatchQueue::State {
    struct Item {
        Block block;
        bool barrier;
    };

    // Held only for bookkeeping. Blocks run without it, so a block may submit to its own queue.
    Mutex mutex;
    std::deque<Item> items GUARDED_BY(mutex);
    int running GUARDED_BY(mutex) = 0;
    bool exclusive GUARDED_BY(mutex) = false;
    // Set at construction and only read afterwards, so it needs no guard.
    Kind kind;
    // Weak because the queue owns this state; a strong pointer back would keep both alive for
    // good.
    std::weak_ptr<DispatchQueue> owner;

    explicit State(Kind k) : kind(k) {}
};

namespace {

// State of the queue whose block this thread is running. Only runItem() sets it, so it stays null
// for main-queue blocks.
thread_local DispatchQueue::State* currentQueueState = nullptr;

// Marks the thread as running a queue's block and puts the previous mark back on leaving, also
// when the block throws.
class CurrentQueueScope {
public:
    explicit CurrentQueueScope(DispatchQueue::State* state) : previous_(currentQueueState) {
        currentQueueState = state;
    }
    ~CurrentQueueScope() { currentQueueState = previous_; }

private:
    DispatchQueue::State* previous_;
};

void startReadyItems(const std::shared_ptr<DispatchQueue::State>& state) REQUIRES(state->mutex);

// Runs one block, then keeps the thread for the next block of a serial queue.
void runItem(std::shared_ptr<DispatchQueue::State> state, DispatchQueue::State::Item item, bool exclusive) {
    for (;;) {
        {
            // The scope ends before the bookkeeping below, so the thread counts as being on the
            // queue only while the block itself runs.
            CurrentQueueScope scope(state.get());
            item.block();
        }
        // Destroys the block's captures before the mutex is taken, because their destructors are
        // foreign code that may use this queue again.
        item.block = nullptr;
        MutexLock lock(state->mutex);
        --state->running;
        if (exclusive) state->exclusive = false;
        // A serial queue can go straight on: its next block needs exactly the exclusivity just
        // given up. `exclusive` stays true here for every round, as serial blocks always run with
        // it.
        if (state->kind == DispatchQueue::Kind::Serial && !state->items.empty()) {
            item = std::move(state->items.front());
            state->items.pop_front();
            ++state->running;
            state->exclusive = true;
            continue;
        }
        // A concurrent queue may now have several blocks ready, or a barrier that waited for
        // `running` to reach 0, so the general rule decides.
        startReadyItems(state);
        return;
    }
}

// Starts blocks from the front until one has to wait, which keeps the queue order. With A, B,
// barrier C and D on a concurrent queue, A and B start and C stops the loop while `running` is 2,
// holding D back too. When both have ended C starts alone, and its end lets D start.
void startReadyItems(const std::shared_ptr<DispatchQueue::State>& state) {
    while (!state->items.empty() && !state->exclusive) {
        bool exclusive = state->kind == DispatchQueue::Kind::Serial || state->items.front().barrier;
        if (exclusive && state->running > 0) return;
        auto item = std::move(state->items.front());
        state->items.pop_front();
        // Counted here rather than on the worker, so that a submit coming before the worker gets
        // going already sees the block as running.
        ++state->running;
        state->exclusive = exclusive;
        WorkerPool::shared().submit([state, item = std::move(item), exclusive]() mutable {
            runItem(std::move(state), std::move(item), exclusive);
        });
        if (exclusive) return;
    }
}

[[noreturn]] void refuseDeadlock(const std::string& label) {
    throw Exception(InternalInconsistencyException,
                    "dispatch sync on queue \"" + label + "\" from a block of that queue would wait for itself");
}

} // namespace

DispatchQueue::DispatchQueue(std::string label, Kind kind)
    : label_(std::move(label)), kind_(kind), state_(std::make_shared<State>(kind)) {}

DispatchQueue::~DispatchQueue() = default;

// The pointer is allocated once and never deleted, so the queue stays usable while static objects
// are destroyed at exit. global() does the same.
std::shared_ptr<DispatchQueue> DispatchQueue::main() {
    static auto* queue = new std::shared_ptr<DispatchQueue>(create("com.apple.main-thread", Kind::Main));
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global() {
    static auto* queue = new std::shared_ptr<DispatchQueue>(create("global", Kind::Concurrent));
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::create(std::string label, Kind kind) {
    // The constructor is private, so std::make_shared cannot reach it. The owner link can be set
    // only once a shared_ptr exists.
    std::shared_ptr<DispatchQueue> queue(new DispatchQueue(std::move(label), kind));
    queue->state_->owner = queue;
    return queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::current() {
    // Gives nullptr when the queue object has been released while its remaining blocks still run,
    // since only the state is kept alive for them.
    if (currentQueueState) return currentQueueState->owner.lock();
    if (RunLoop::isMainThread()) return main();
    return nullptr;
}

bool DispatchQueue::isCurrent() const {
    // Main-queue blocks leave no thread-local mark, so any code on the main thread counts as being
    // on the main queue.
    if (kind_ == Kind::Main) return RunLoop::isMainThread();
    return currentQueueState == state_.get();
}

// For the main queue `barrier` has no effect and the state's item list stays unused.
void DispatchQueue::submit(Block block, bool barrier) {
    if (kind_ == Kind::Main) {
        RunLoop::main().post(std::move(block));
        return;
    }
    MutexLock lock(state_->mutex);
    state_->items.push_back({std::move(block), barrier});
    startReadyItems(state_);
}

void DispatchQueue::async(Block block) { submit(std::move(block), false); }

void DispatchQueue::async(const std::shared_ptr<DispatchGroup>& group, Block block) {
    // Entered before the block is queued; otherwise a wait() or notify() right after this call
    // could find the group empty.
    group->enter();
    submit(
        [group, block = std::move(block)] {
            block();
            group->leave();
        },
        false);
}

void DispatchQueue::barrierAsync(Block block) { submit(std::move(block), true); }

// Shared by sync() and barrierSync(): queues a wrapper and sleeps on a future until it has run.
// For the main queue this means the main thread must be pumping its run loop.
void DispatchQueue::waitFor(Block block, bool barrier) {
    if (isCurrent()) {
        // A plain block of a concurrent queue may run beside the caller.
        if (kind_ == Kind::Concurrent && !barrier) {
            // Queueing it could hang: a barrier already waiting needs the calling block to end
            // first, and the calling block would be waiting behind that barrier.
            block();
            return;
        }
        refuseDeadlock(label_);
    }
    std::promise<void> done;
    auto finished = done.get_future();
    // Capturing locals by reference works because this frame does not return before the wrapper
    // has fulfilled the promise.
    submit(
        [&block, &done] {
            try {
                block();
                done.set_value();
            } catch (...) {
                // Carries an exception of the block over to the caller, where get() rethrows it,
                // instead of letting it escape on the worker.
                done.set_exception(std::current_exception());
            }
        },
        barrier);
    finished.get();
}

void DispatchQueue::sync(const Block& block) { waitFor(block, false); }

void DispatchQueue::barrierSync(const Block& block) { waitFor(block, true); }

void DispatchQueue::asyncAfter(double seconds, Block block) {
    if (seconds <= 0) {
        async(std::move(block));
        return;
    }
    auto clock = Clock::current();
    // The alarm holds a strong reference, so the queue lives until the delay is over. It only
    // queues the block, which then waits its turn like any other.
    clock->scheduleAlarm(clock->uptime() + seconds, [queue = shared_from_this(), block = std::move(block)]() mutable {
        queue->async(std::move(block));
    });
}

// MARK: - DispatchGroup

struct DispatchGroup::State {
    Mutex mutex;
    std::condition_variable emptied;
    long count GUARDED_BY(mutex) = 0;
    std::vector<std::pair<DispatchQueuePtr, std::function<void()>>> notifications GUARDED_BY(mutex);
};

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}
DispatchGroup::~DispatchGroup() = default;

std::shared_ptr<DispatchGroup> DispatchGroup::create() { return std::make_shared<DispatchGroup>(); }

void DispatchGroup::enter() {
    MutexLock lock(state_->mutex);
    ++state_->count;
}

void DispatchGroup::leave() {
    // Notifications are moved out under the lock and queued after it is released, so async() never
    // runs with the group's mutex held. The swap also makes each one fire once, even if the group
    // fills and empties again.
    std::vector<std::pair<DispatchQueuePtr, std::function<void()>>> due;
    {
        MutexLock lock(state_->mutex);
        // Checked before decrementing, so a surplus leave() throws and the count stays at 0.
        if (state_->count == 0)
            throw Exception(InternalInconsistencyException, "unbalanced call to DispatchGroup::leave()");
        if (--state_->count > 0) return;
        due.swap(state_->notifications);
    }
    state_->emptied.notify_all();
    for (auto& [queue, block] : due) queue->async(std::move(block));
}

void DispatchGroup::notify(const DispatchQueuePtr& queue, std::function<void()> block) {
    {
        MutexLock lock(state_->mutex);
        // Tested under the same lock that leave() takes, so a notification is either stored before
        // the count drops to 0 or queued directly below.
        if (state_->count > 0) {
            state_->notifications.emplace_back(queue, std::move(block));
            return;
        }
    }
    queue->async(std::move(block));
}

namespace {

// Waits on `cv` until `ready` holds or `timeout` seconds of clock time pass
// (negative: no limit). The clock wakes the waiter through an alarm, so a
// manual clock's advance() ends the wait as real time would. `lock` holds
// `mutex`; the analysis cannot follow a lock handed in by reference, so it
// does not look inside.
template <class Ready>
bool waitOnClock(MutexLock& lock, std::condition_variable& cv, double timeout, const std::shared_ptr<void>& keepAlive,
                 Mutex& mutex, Ready ready) REQUIRES(mutex) NO_THREAD_SAFETY_ANALYSIS {
    if (timeout < 0) {
        lock.wait(cv, ready);
        return true;
    }
    if (ready()) return true;
    if (timeout == 0) return false;
    // Shared with the alarm, which may still hold it after this call has returned. `keepAlive`
    // does the same for the mutex and condition variable that the alarm uses by reference.
    auto expired = std::make_shared<bool>(false);
    auto clock = Clock::current();
    auto alarm = clock->scheduleAlarm(clock->uptime() + timeout, [keepAlive, expired, &mutex, &cv] {
        // Setting the flag under the mutex keeps it from slipping in between the waiter's check
        // and its sleep, which would lose the wake-up.
        MutexLock guard(mutex);
        *expired = true;
        cv.notify_all();
    });
    lock.wait(cv, [&]() NO_THREAD_SAFETY_ANALYSIS { return ready() || *expired; });
    // Asked again because the wait also ends on expiry. If the condition came true as the time ran
    // out, it counts as success.
    bool result = ready();
    lock.unlock();
    clock->cancelAlarm(alarm);
    lock.lock();
    return result;
}

} // namespace

bool DispatchGroup::wait(double timeoutSeconds) {
    MutexLock lock(state_->mutex);
    return waitOnClock(lock, state_->emptied, timeoutSeconds, state_, state_->mutex,
                       [this]() REQUIRES(state_->mutex) { return state_->count == 0; });
}

// MARK: - DispatchSemaphore

struct DispatchSemaphore::State {
    explicit State(long value) : value(value) {}

    Mutex mutex;
    std::condition_variable signalled;
    long value GUARDED_BY(mutex);
    long waiters GUARDED_BY(mutex) = 0;
};

DispatchSemaphore::DispatchSemaphore(long value) : state_(std::make_shared<State>(value)) {}
DispatchSemaphore::~DispatchSemaphore() = default;

bool DispatchSemaphore::signal() {
    bool woke;
    {
        MutexLock lock(state_->mutex);
        ++state_->value;
        // Read under the lock together with the increment, so it tells whether a wait() was in
        // progress at that moment.
        woke = state_->waiters > 0;
    }
    state_->signalled.notify_one();
    return woke;
}

bool DispatchSemaphore::wait(double timeoutSeconds) {
    MutexLock lock(state_->mutex);
    // Counted before waiting, since the wait releases the mutex and signal() must be able to see
    // this caller.
    ++state_->waiters;
    bool acquired = waitOnClock(lock, state_->signalled, timeoutSeconds, state_, state_->mutex,
                                [this]() REQUIRES(state_->mutex) { return state_->value > 0; });
    --state_->waiters;
    if (acquired) --state_->value;
    return acquired;
}

// MARK: - DispatchOnce

void DispatchOnce::operator()(const std::function<void()>& block) { std::call_once(flag_, block); }

// MARK: - DispatchTimerSource

struct DispatchTimerSource::State {
    Mutex mutex;
    DispatchQueuePtr queue;
    std::function<void()> handler GUARDED_BY(mutex);
    std::function<void()> cancelHandler GUARDED_BY(mutex);
    double nextDeadline GUARDED_BY(mutex) = -1; // uptime of the next firing; < 0: no timer set
    double interval GUARDED_BY(mutex) = 0;
    double leeway GUARDED_BY(mutex) = 0;
    // Starts at 1, so a new timer needs one resume(). Each suspend() adds one, and the timer runs
    // only at 0.
    int suspendCount GUARDED_BY(mutex) = 1;
    bool cancelled GUARDED_BY(mutex) = false;
    // Raised by every arm(); an alarm carries the value it was set with and is ignored once the
    // two differ.
    std::uint64_t generation GUARDED_BY(mutex) = 0;
    Clock::AlarmId alarm GUARDED_BY(mutex) = 0;
    std::shared_ptr<Clock> alarmClock GUARDED_BY(mutex);
};

// Replaces any pending alarm by one for the next deadline, when the timer is
// live. Defined before its callers, so that they see what it requires.
void DispatchTimerSource::arm() REQUIRES(state_->mutex) {
    // Cancelling may come too late for an alarm whose callback is already under way; the new
    // number makes fired() reject it.
    ++state_->generation;
    if (state_->alarmClock) {
        // Cancelled on the clock that issued the id, as Clock::current() may be another one by
        // now.
        state_->alarmClock->cancelAlarm(state_->alarm);
        state_->alarmClock = nullptr;
    }
    if (state_->cancelled || state_->suspendCount > 0 || state_->nextDeadline < 0) return;
    state_->alarmClock = Clock::current();
    // Weak, so a pending alarm does not keep the timer alive: dropping the last reference stops
    // it.
    std::weak_ptr<DispatchTimerSource> weakSource = weak_from_this();
    std::uint64_t generation = state_->generation;
    state_->alarm = state_->alarmClock->scheduleAlarm(state_->nextDeadline, [weakSource, generation] {
        if (auto source = weakSource.lock()) source->fired(generation);
    });
}

DispatchTimerSource::DispatchTimerSource(DispatchQueuePtr queue) : state_(std::make_shared<State>()) {
    state_->queue = std::move(queue);
}

std::shared_ptr<DispatchTimerSource> DispatchTimerSource::create(DispatchQueuePtr queue) {
    return std::shared_ptr<DispatchTimerSource>(new DispatchTimerSource(std::move(queue)));
}

DispatchTimerSource::~DispatchTimerSource() {
    MutexLock lock(state_->mutex);
    // A firing already queued may hold the state just now; this flag makes it return without
    // calling the handler. Destruction does not run the cancel handler, only cancel() does.
    state_->cancelled = true;
    ++state_->generation;
    if (state_->alarmClock) state_->alarmClock->cancelAlarm(state_->alarm);
}

void DispatchTimerSource::setTimer(double startSeconds, double intervalSeconds, double leewaySeconds) {
    MutexLock lock(state_->mutex);
    // The deadline counts from this call, not from resume(). At uptime 100, a start of 5 and an
    // interval of 2 give 105, 107, 109; a negative start means now.
    state_->nextDeadline = Clock::current()->uptime() + std::max(0.0, startSeconds);
    state_->interval = std::max(0.0, intervalSeconds);
    state_->leeway = std::max(0.0, leewaySeconds);
    arm();
}

void DispatchTimerSource::setEventHandler(std::function<void()> handler) {
    MutexLock lock(state_->mutex);
    state_->handler = std::move(handler);
}

void DispatchTimerSource::setCancelHandler(std::function<void()> handler) {
    MutexLock lock(state_->mutex);
    state_->cancelHandler = std::move(handler);
}

void DispatchTimerSource::resume() {
    MutexLock lock(state_->mutex);
    // A surplus resume() is ignored, so the count never goes below 0.
    if (state_->suspendCount == 0) return;
    if (--state_->suspendCount == 0) arm();
}

void DispatchTimerSource::suspend() {
    MutexLock lock(state_->mutex);
    ++state_->suspendCount;
    // With the count above 0, arm() only drops the pending alarm. The deadline is kept for the
    // last matching resume().
    arm();
}

void DispatchTimerSource::cancel() {
    std::function<void()> cancelHandler;
    {
        MutexLock lock(state_->mutex);
        if (state_->cancelled) return;
        state_->cancelled = true;
        // With the flag set, arm() cancels the pending alarm and sets no new one; later calls to
        // setTimer() or resume() cannot revive the timer.
        arm();
        // Moved out so that it is queued outside the lock. It has to be set before cancel() to
        // run.
        cancelHandler = std::move(state_->cancelHandler);
        state_->handler = nullptr;
    }
    if (cancelHandler) state_->queue->async(std::move(cancelHandler));
}

bool DispatchTimerSource::isCancelled() const {
    MutexLock lock(state_->mutex);
    return state_->cancelled;
}

double DispatchTimerSource::interval() const {
    MutexLock lock(state_->mutex);
    return state_->interval;
}

double DispatchTimerSource::leeway() const {
    MutexLock lock(state_->mutex);
    return state_->leeway;
}

// Called by the alarm. It queues the handler if there is one, then sets the next deadline, so the
// grid advances even without a handler.
void DispatchTimerSource::fired(std::uint64_t generation) {
    MutexLock lock(state_->mutex);
    if (generation != state_->generation || state_->cancelled || state_->suspendCount > 0) return;
    // This alarm is used up, so arm() must not try to cancel it.
    state_->alarmClock = nullptr;
    if (state_->handler) {
        // The handler reads the source's state when it runs, so a cancel that
        // comes first suppresses it.
        state_->queue->async([weakState = std::weak_ptr<State>(state_)] {
            auto state = weakState.lock();
            if (!state) return;
            std::function<void()> handler;
            {
                MutexLock guard(state->mutex);
                if (state->cancelled) return;
                // Copied so that it runs unlocked and may itself call suspend(), setTimer() or
                // cancel(). A handler replaced after the firing was queued is the one that runs.
                handler = state->handler;
            }
            if (handler) handler();
        });
    }
    if (state_->interval <= 0) {
        // Marks the one-shot as spent, so a later suspend() and resume() do not fire it again.
        state_->nextDeadline = -1;
        return;
    }
    double now = Clock::current()->uptime();
    // Adds to the old deadline rather than to the current time, so lateness does not build up.
    // With interval 10, deadline 10 and now 35, this gives 20; floor(15 / 10) + 1 = 2 more steps
    // lead to 40, the first grid point after now.
    state_->nextDeadline += state_->interval;
    if (state_->nextDeadline <= now) {
        // Missed firings collapse into the next one on the grid.
        double missed = std::floor((now - state_->nextDeadline) / state_->interval) + 1;
        state_->nextDeadline += missed * state_->interval;
    }
    arm();
}

} // namespace foundation
