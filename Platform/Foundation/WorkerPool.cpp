/*
 * Runs submitted jobs on detached threads that share one queue. submit() queues a job under the
 * mutex, then either starts a thread or wakes a waiting one; workerLoop() takes jobs in order of
 * arrival and runs each with the mutex released. The counts of threads and idle threads change
 * only under that mutex.
 */
#include "Platform/Foundation/WorkerPool.h"

#include "Platform/Foundation/Mutex.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace foundation {

namespace {
constexpr std::size_t kMaximumThreads = 512;
constexpr auto kIdleLifetime = std::chrono::seconds(10);
} // namespace

struct WorkerPool::State {
    Mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs GUARDED_BY(mutex);
    std::size_t threads GUARDED_BY(mutex) = 0;
    std::size_t idle GUARDED_BY(mutex) = 0;
};

// The pool lives for the whole process: worker threads may still be running
// while static objects are destroyed at exit, so nothing here is destroyed.
WorkerPool& WorkerPool::shared() {
    static WorkerPool* pool = new WorkerPool();
    return *pool;
}

WorkerPool::State& WorkerPool::state() const {
    static State* state = new State();
    return *state;
}

void WorkerPool::submit(std::function<void()> job) {
    State& s = state();
    bool spawn = false;
    {
        MutexLock lock(s.mutex);
        s.jobs.push_back(std::move(job));
        // A woken thread counts as idle until it has the lock again, so the queue length is
        // compared too: with one idle thread and two quick submissions, the second sees 1 < 2 and
        // starts a thread. At the limit the job waits in the queue.
        if (s.idle < s.jobs.size() && s.threads < kMaximumThreads) {
            ++s.threads;
            spawn = true;
        }
    }
    if (spawn) {
        std::thread([this] { workerLoop(); }).detach();
    } else {
        s.wake.notify_one();
    }
}

std::size_t WorkerPool::threadCount() const {
    MutexLock lock(state().mutex);
    return state().threads;
}

void WorkerPool::workerLoop() {
    State& s = state();
    MutexLock lock(s.mutex);
    for (;;) {
        if (s.jobs.empty()) {
            ++s.idle;
            bool woke = lock.waitFor(s.wake, kIdleLifetime, [&]() REQUIRES(s.mutex) { return !s.jobs.empty(); });
            --s.idle;
            if (!woke) {
                --s.threads;
                return;
            }
        }
        auto job = std::move(s.jobs.front());
        s.jobs.pop_front();
        // A job may call submit(), which takes this mutex.
        lock.unlock();
        job();
        job = nullptr; // release captures outside the lock
        lock.lock();
    }
}

} // namespace foundation
