#include "Platform/Foundation/RunLoop.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Mutex.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace foundation {

struct RunLoop::State {
    mutable Mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> tasks GUARDED_BY(mutex);
    // What other threads post while a turn runs; it joins `tasks` when the
    // outermost turn ends or a nested one begins (a nested loop waits for
    // other threads' work).
    std::deque<std::function<void()>> nextTurn GUARDED_BY(mutex);
    int turnDepth GUARDED_BY(mutex) = 0;
    std::vector<std::function<void()>> turnObservers GUARDED_BY(mutex);
    bool inTurnObservers GUARDED_BY(mutex) = false;

    void takeInNextTurn() REQUIRES(mutex) {
        std::ranges::move(nextTurn, std::back_inserter(tasks));
        nextTurn.clear();
    }
};

RunLoop::RunLoop() : state_(std::make_unique<State>()) {}

RunLoop& RunLoop::main() {
    // Never destroyed: other threads may post to it while the process exits.
    static RunLoop* loop = new RunLoop();
    return *loop;
}

// The main thread's id is the process's. Asked on nearly every view and
// layer call, so each thread makes the two system calls once (in a child of
// fork() the forking thread keeps its answer).
bool RunLoop::isMainThread() {
    thread_local const bool isMain = gettid() == getpid();
    return isMain;
}

void RunLoop::post(std::function<void()> task) {
    const bool fromMain = isMainThread();
    {
        MutexLock lock(state_->mutex);
        if (state_->turnDepth > 0 && !fromMain) state_->nextTurn.push_back(std::move(task));
        else state_->tasks.push_back(std::move(task));
    }
    state_->posted.notify_all();
}

void RunLoop::beginTurn() {
    MutexLock lock(state_->mutex);
    ++state_->turnDepth;
    state_->takeInNextTurn();
}

void RunLoop::endTurn() {
    MutexLock lock(state_->mutex);
    if (--state_->turnDepth == 0) state_->takeInNextTurn();
}

std::size_t RunLoop::runPendingTasks() {
    foundation::assertMainThread();
    beginTurn();
    struct End {
        RunLoop& loop;
        ~End() { loop.endTurn(); }
    } end{*this};
    std::size_t count = 0;
    for (;;) {
        std::function<void()> task;
        {
            MutexLock lock(state_->mutex);
            if (!state_->tasks.empty()) {
                task = std::move(state_->tasks.front());
                state_->tasks.pop_front();
            }
        }
        if (task) {
            task();
            ++count;
            continue;
        }
        if (!runTurnObservers()) return count;
        MutexLock lock(state_->mutex);
        if (state_->tasks.empty()) return count;
    }
}

void RunLoop::addTurnObserver(std::function<void()> observer) {
    foundation::assertMainThread();
    MutexLock lock(state_->mutex);
    state_->turnObservers.push_back(std::move(observer));
}

bool RunLoop::runTurnObservers() {
    std::vector<std::function<void()>> observers;
    {
        MutexLock lock(state_->mutex);
        if (state_->inTurnObservers || state_->turnObservers.empty()) return false;
        observers = state_->turnObservers;
        state_->inTurnObservers = true;
    }
    struct Reset {
        State& state;
        ~Reset() {
            MutexLock lock(state.mutex);
            state.inTurnObservers = false;
        }
    } reset{*state_};
    for (const auto& observer : observers) observer();
    return true;
}

bool RunLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout) {
    foundation::assertMainThread();
    const auto deadline = std::chrono::steady_clock::now() + realTimeout;
    for (;;) {
        runPendingTasks();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // `done` may turn true through work on another thread that posts
        // nothing here, so it is asked again after a short idle slice too.
        auto slice = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(1));
        MutexLock lock(state_->mutex);
        lock.waitUntil(state_->posted, slice, [&]() REQUIRES(state_->mutex) { return !state_->tasks.empty(); });
    }
}

void RunLoop::runFor(double seconds) {
    foundation::assertMainThread();
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
        runPendingTasks();
        MutexLock lock(state_->mutex);
        if (!lock.waitUntil(state_->posted, deadline, [&]() REQUIRES(state_->mutex) { return !state_->tasks.empty(); }))
            return;
    }
}

std::size_t RunLoop::pendingTaskCount() const {
    MutexLock lock(state_->mutex);
    return state_->tasks.size() + state_->nextTurn.size();
}

} // namespace foundation
