#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Object.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace foundation {

// A run-loop timer on the main thread. Once scheduled, the run loop keeps the
// timer alive until it is invalidated (a one-shot timer invalidates itself
// after firing). A repeating timer fires at start + k * interval; firings
// missed while the main thread was busy collapse into one.
class Timer : public Object {
public:
    using Block = std::function<void(Timer&)>;

    static std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, Block block);

    // Holds `target` weakly: when the target is gone at a firing, the timer
    // invalidates itself instead of calling `action`.
    template <class T>
    static std::shared_ptr<Timer> scheduledTimer(double interval, const std::shared_ptr<T>& target,
                                                 void (T::*action)(Timer&), bool repeats) {
        std::weak_ptr<T> weakTarget = target;
        return scheduledTimer(interval, repeats, [weakTarget, action](Timer& timer) {
            if (auto strong = weakTarget.lock()) {
                ((*strong).*action)(timer);
            } else {
                timer.invalidate();
            }
        });
    }

    ~Timer() override;

    // Fires now without changing the schedule (a one-shot timer is then spent).
    void fire();
    void invalidate();
    bool isValid() const;
    double timeInterval() const { return interval_; }
    Date fireDate() const;
    double tolerance() const { return tolerance_; }
    void setTolerance(double tolerance) { tolerance_ = tolerance; }

    Timer(double interval, bool repeats, Block block);

private:
    void schedule();
    void alarmFired(std::uint64_t generation);

    struct State;
    double interval_;
    bool repeats_;
    double tolerance_ = 0;
    Block block_;
    std::shared_ptr<State> state_;
};

using TimerPtr = std::shared_ptr<Timer>;

} // namespace foundation
