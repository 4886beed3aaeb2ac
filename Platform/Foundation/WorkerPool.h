#pragma once

#include <functional>

namespace foundation {

// The threads behind every dispatch queue but the main one. The pool grows
// when a job arrives and no thread is idle, so a job that blocks (waiting on
// a semaphore or on another queue) never starves the others, and a thread
// that stays idle for a while exits.
class WorkerPool {
public:
    static WorkerPool& shared();

    void submit(std::function<void()> job);
    // Threads alive now (for tests and diagnostics).
    std::size_t threadCount() const;

private:
    WorkerPool() = default;
    void workerLoop();

    struct State;
    State& state() const;
};

} // namespace foundation
