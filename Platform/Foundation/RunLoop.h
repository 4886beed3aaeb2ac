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

    // Queues a task; any thread may post. The tasks of one thread run in
    // its posting order.
    void post(std::function<void()> task);

    // Runs one turn of the loop: every task queued when it begins and every
    // task that the main thread queues while they run; returns the number
    // of tasks run. Tasks that other threads queue meanwhile wait for the
    // next turn, so that work streaming in from another thread (a
    // WebSocket's messages) cannot hold one turn for ever, and the turn
    // observers (layout and drawing) run between its pieces. Main thread
    // only. Ends with the turn observers (see addTurnObserver).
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
    // Number of tasks waiting, for this turn or the next.
    std::size_t pendingTaskCount() const;

private:
    RunLoop();
    // False when there are none to run (or they are running already).
    bool runTurnObservers();
    void beginTurn();
    void endTurn();
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace foundation
