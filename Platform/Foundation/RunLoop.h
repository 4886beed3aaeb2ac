#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace foundation {

// The main thread's run loop: a queue of tasks that the main thread runs when
// it pumps the loop. Timers and delayed work reach it as tasks posted when
// their clock alarm fires. The main thread is the process's initial thread.
class RunLoop {
public:
    static RunLoop& main();
    static bool isMainThread();

    // Queues a task; any thread may post. Tasks run in posting order.
    void post(std::function<void()> task);

    // Runs every task that is queued now or queued while they run; returns
    // the number of tasks run. Main thread only.
    // Ends with the turn observers (see addTurnObserver).
    std::size_t runPendingTasks();
    // Adds work that ends each turn of the loop: whenever runPendingTasks
    // has emptied the queue, the observers run in the order added (the
    // UI's layout pass), and any task they queue runs in the same call,
    // followed by the observers again. A runPendingTasks called from inside
    // an observer does not run the observers. Observers stay for the
    // process's life. Main thread only.
    void addTurnObserver(std::function<void()> observer);
    // Pumps the loop until `done` answers true (asked whenever the queue is
    // empty, and at least every millisecond) or
    // `realTimeout` of real time passes; returns the last answer of `done`.
    // Main thread only.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout = std::chrono::seconds(10));
    // Pumps the loop for `seconds` of real time (hosts, the demo). Main
    // thread only.
    void runFor(double seconds);
    // Number of tasks waiting.
    std::size_t pendingTaskCount() const;

private:
    RunLoop();
    // False when there are none to run (or they are running already).
    bool runTurnObservers();
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace foundation
