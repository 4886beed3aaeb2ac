#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace foundation {

// Actions at times measured from the start of a replay, run when their time
// comes on the installed Clock (the thread that fires the alarm runs them):
// a manual clock replays them as it advances, the system clock in real time.
// Actions with equal times run in the order added.
class TimedReplay {
public:
    TimedReplay();
    // Stops the replay.
    ~TimedReplay();
    TimedReplay(const TimedReplay&) = delete;
    TimedReplay& operator=(const TimedReplay&) = delete;

    void add(double time, std::function<void()> action);
    // Starts the replay now, every action `lead` seconds ahead of its time
    // (from the beginning; a running replay restarts).
    void start(double lead = 0);
    void stop();
    // Actions of the running replay that are still to come.
    std::size_t remainingCount() const;

private:
    struct Step {
        double time;
        std::function<void()> action;
    };
    struct Run;

    std::vector<Step> steps_;
    std::shared_ptr<Run> run_;
};

} // namespace foundation
