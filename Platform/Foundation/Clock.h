#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Installable.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace foundation {

// The one source of time of the process, with three readings: uptime
// (monotonic seconds, for timers and recorder timestamps), the wall-clock
// date, and the processor time of the calling thread (what bounds work that
// must end in its time however busy the machine is). Every timer of the runtime (run-loop timers, delayed dispatch,
// dispatch timer sources, semaphore time-outs) is an alarm on the installed
// clock, so a test that installs a ManualClock moves all of them with
// advance(). The installed clock is an Installable (install(nullptr): a
// fresh SystemClock).
class Clock : public Installable<Clock> {
public:
    using AlarmId = std::uint64_t;

    virtual ~Clock();

    virtual double uptime() const = 0;
    virtual Date now() const = 0;
    // Seconds of processor time the calling thread has spent.
    virtual double threadTime() const = 0;

    // Calls `fire` once the uptime reaches `deadline`, on a thread of the
    // clock's choosing (the system clock's alarm thread, or the thread that
    // advances a manual clock). `fire` must be short: it hands work to a queue.
    virtual AlarmId scheduleAlarm(double deadline, std::function<void()> fire) = 0;
    // Cancels an alarm that has not fired; no effect otherwise.
    virtual void cancelAlarm(AlarmId id) = 0;

    // The installed clock (a SystemClock unless a test installed another).
    static std::shared_ptr<Clock> current() { return shared(); }
    // What Installable makes: a SystemClock.
    static std::shared_ptr<Clock> makeInstalledDefault();
};

// Real time: CLOCK_MONOTONIC, CLOCK_REALTIME and CLOCK_THREAD_CPUTIME_ID,
// alarms fired by one thread.
class SystemClock final : public Clock {
public:
    SystemClock();
    ~SystemClock() override;

    double uptime() const override;
    Date now() const override;
    double threadTime() const override;
    AlarmId scheduleAlarm(double deadline, std::function<void()> fire) override;
    void cancelAlarm(AlarmId id) override;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Time that moves only when told to. advance() fires every alarm that falls
// due, earliest first, with the clock reading each alarm's own deadline while
// it fires; when called on the main thread it also runs the main queue's
// pending work after each alarm, so chains of timers and delayed blocks
// unfold in order within one call. Its thread time is the calling thread's
// processor time, as the system clock's is, until a test sets it with
// setThreadTimePerReading.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double uptime = 1000.0, Date now = Date(1'750'000'000.0));
    ~ManualClock() override;

    double uptime() const override;
    Date now() const override;
    double threadTime() const override;
    AlarmId scheduleAlarm(double deadline, std::function<void()> fire) override;
    void cancelAlarm(AlarmId id) override;

    void advance(double seconds);
    // Makes threadTime the test's, one for every thread: from 0 at the first
    // call, each reading reads `seconds` more than the one before, as for a
    // thread that works between its readings (0: its time stands still).
    void setThreadTimePerReading(double seconds);
    // Number of alarms waiting to fire.
    std::size_t pendingAlarmCount() const;

    // Installs a new manual clock for the lifetime of the guard and restores
    // the previous clock afterwards (for tests).
    class Scope {
    public:
        explicit Scope(double uptime = 1000.0, Date now = Date(1'750'000'000.0));
        ~Scope();
        ManualClock& clock() { return *clock_; }
        ManualClock* operator->() { return clock_.get(); }

    private:
        std::shared_ptr<ManualClock> clock_;
        Clock::Scope installed_;
    };

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace foundation
