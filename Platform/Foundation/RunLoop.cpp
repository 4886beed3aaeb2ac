#include "Platform/Foundation/RunLoop.h"

#include "Platform/Foundation/MainThread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace foundation {

struct RunLoop::State {
    // Guards: tasks, turnObservers, inTurnObservers.
    mutable std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> tasks;
    std::vector<std::function<void()>> turnObservers;
    bool inTurnObservers = false;
};

RunLoop::RunLoop() : state_(std::make_unique<State>()) {}

RunLoop& RunLoop::main() {
    // Never destroyed: other threads may post to it while the process exits.
    static RunLoop* loop = new RunLoop();
    return *loop;
}

bool RunLoop::isMainThread() { return gettid() == getpid(); }

void RunLoop::post(std::function<void()> task) {
    {
        std::lock_guard lock(state_->mutex);
        state_->tasks.push_back(std::move(task));
    }
    state_->posted.notify_all();
}

std::size_t RunLoop::runPendingTasks() {
    foundation::assertMainThread();
    std::size_t count = 0;
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(state_->mutex);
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
        std::lock_guard lock(state_->mutex);
        if (state_->tasks.empty()) return count;
    }
}

void RunLoop::addTurnObserver(std::function<void()> observer) {
    foundation::assertMainThread();
    std::lock_guard lock(state_->mutex);
    state_->turnObservers.push_back(std::move(observer));
}

bool RunLoop::runTurnObservers() {
    std::vector<std::function<void()>> observers;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->inTurnObservers || state_->turnObservers.empty()) return false;
        observers = state_->turnObservers;
        state_->inTurnObservers = true;
    }
    struct Reset {
        State& state;
        ~Reset() {
            std::lock_guard lock(state.mutex);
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
        std::unique_lock lock(state_->mutex);
        state_->posted.wait_until(lock, slice, [&] { return !state_->tasks.empty(); });
    }
}

void RunLoop::runFor(double seconds) {
    foundation::assertMainThread();
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
        runPendingTasks();
        std::unique_lock lock(state_->mutex);
        if (!state_->posted.wait_until(lock, deadline, [&] { return !state_->tasks.empty(); })) return;
    }
}

std::size_t RunLoop::pendingTaskCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->tasks.size();
}

} // namespace foundation
