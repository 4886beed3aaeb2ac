/*
 * Checks alarms, timers, queues, delayed calls and timed waits against a clock whose uptime moves
 * when a test calls advance. The fixture installs that clock, and callbacks note the uptime at
 * which they ran. Work bound for the main queue or run loop runs inside advance, so its results
 * can be checked as soon as that returns. Work on other queues may run on other threads, so those
 * tests share atomics and spin the main run loop until the expected state appears. The last test
 * covers processor time per thread and also uses the system clock.
 */
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DelayedPerform.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <thread>
#include <vector>

using namespace foundation;

namespace {

class ManualTime : public ::testing::Test {
protected:
    // Uptime starts at 100 and the date at 1,000,000 s after 1970, so mixing up the two shows at
    // once. Alarms take absolute uptimes; timers and delays count from the present one.
    ManualClock::Scope time{100.0, Date(1'000'000.0)};
    ManualClock& clock() { return time.clock(); }
    // Uptimes at which something fired, relative to the start.
    std::vector<double> fired;
    // Reads the clock at the moment of firing: an alarm due at 103 records 3 even when advance is
    // heading for 105. The recorded times are exact in binary, so whole vectors can be compared
    // for equality.
    void record() { fired.push_back(clock().uptime() - 100.0); }
};

TEST_F(ManualTime, AlarmsFireInDeadlineOrderReadingTheirOwnDeadline) {
    clock().scheduleAlarm(103, [&] { record(); });
    clock().scheduleAlarm(101, [&] { record(); });
    auto cancelled = clock().scheduleAlarm(102, [&] { record(); });
    clock().cancelAlarm(cancelled);
    // Lies beyond the 105 that the advance reaches, so it is the one alarm left in the pending
    // count; fired and cancelled alarms no longer count.
    clock().scheduleAlarm(110, [&] { record(); });

    clock().advance(5);
    EXPECT_EQ(fired, (std::vector<double>{1, 3}));
    EXPECT_DOUBLE_EQ(clock().uptime(), 105);
    EXPECT_DOUBLE_EQ(clock().now().timeIntervalSince1970(), 1'000'005.0);
    EXPECT_EQ(clock().pendingAlarmCount(), 1u);
}

TEST_F(ManualTime, WorkScheduledWhileAdvancingFiresWithinTheSameAdvance) {
    auto main = DispatchQueue::main();
    main->asyncAfter(1, [&] {
        record();
        // The delay counts from the uptime at which the outer block runs, 101, so this is due at
        // 102.5. Counted from the end of the advance, 103.999, it would not run in this test.
        main->asyncAfter(1.5, [&] { record(); });
    });
    clock().advance(0.999);
    EXPECT_TRUE(fired.empty());
    clock().advance(3);
    EXPECT_EQ(fired, (std::vector<double>{1, 2.5}));
}

TEST_F(ManualTime, RepeatingTimerFiresOnItsGridUntilInvalidated) {
    auto timer = Timer::scheduledTimer(2, true, [&](Timer&) { record(); });
    clock().advance(7);
    EXPECT_EQ(fired, (std::vector<double>{2, 4, 6}));
    // The uptime is 7 s in and the next firing would be at 8, so the following advance would add
    // firings if the timer were still scheduled.
    timer->invalidate();
    clock().advance(10);
    EXPECT_EQ(fired.size(), 3u);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(ManualTime, OneShotTimerFiresOnceAndIsKeptAliveByTheRunLoop) {
    std::weak_ptr<Timer> weak;
    {
        auto timer = Timer::scheduledTimer(1, false, [&](Timer&) { record(); });
        weak = timer;
    }
    // The local shared_ptr is gone, so only an owner inside the scheduling keeps the timer alive.
    // That owner must let go after the single firing, or the weak pointer would not expire.
    EXPECT_FALSE(weak.expired());
    clock().advance(5);
    EXPECT_EQ(fired, (std::vector<double>{1}));
    EXPECT_TRUE(weak.expired());
}

struct TimerTarget {
    int ticks = 0;
    void tick(Timer&) { ++ticks; }
};

TEST_F(ManualTime, TimerWithAGoneTargetInvalidatesItself) {
    auto target = std::make_shared<TimerTarget>();
    auto timer = Timer::scheduledTimer(1, target, &TimerTarget::tick, true);
    clock().advance(2);
    EXPECT_EQ(target->ticks, 2);
    // The timer must not own its target: otherwise the object would outlive this reset and keep
    // ticking. The firing due at 3 finds it gone and invalidates the timer instead.
    target.reset();
    clock().advance(1);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(ManualTime, DispatchTimerSourceFiresOnMainQueueAndHonoursSuspendAndCancel) {
    auto source = DispatchTimerSource::create(DispatchQueue::main());
    bool cancelHandlerRan = false;
    // The first firing counts from this call, not from resume: resumed at 59, the source still
    // fires at 60 rather than 119. The leeway of 12 does not shift firings on the manual clock.
    source->setTimer(60, 60, 12);
    source->setEventHandler([&] { record(); });
    source->setCancelHandler([&] { cancelHandlerRan = true; });
    clock().advance(59);
    EXPECT_TRUE(fired.empty()) << "a source fires only after resume";
    source->resume();
    clock().advance(61);
    EXPECT_EQ(fired, (std::vector<double>{60, 120}));
    EXPECT_DOUBLE_EQ(source->leeway(), 12);

    // Suspended from 120 to 240, the source misses 180 and 240. After resume it delivers one
    // firing for both and the regular one at 300, which makes four.
    source->suspend();
    clock().advance(120);
    EXPECT_EQ(fired.size(), 2u);
    source->resume();
    clock().advance(60); // the firings missed while suspended collapse into one
    EXPECT_EQ(fired.size(), 4u);

    source->cancel();
    clock().advance(600);
    EXPECT_EQ(fired.size(), 4u);
    EXPECT_TRUE(cancelHandlerRan);
}

// Unlike a scheduled Timer, a source is not kept alive by its schedule: dropping the last
// reference ends the firings.
TEST_F(ManualTime, ReleasedDispatchTimerSourceStops) {
    auto source = DispatchTimerSource::create(DispatchQueue::main());
    source->setTimer(1, 1);
    source->setEventHandler([&] { record(); });
    source->resume();
    clock().advance(2);
    source.reset();
    clock().advance(5);
    EXPECT_EQ(fired, (std::vector<double>{1, 2}));
}

TEST_F(ManualTime, DispatchTimerSourceOnASerialQueueRunsThere) {
    auto queue = DispatchQueue::create("timer-queue");
    auto source = DispatchTimerSource::create(queue);
    std::atomic<int> count = 0;
    std::atomic<bool> onQueue = true;
    source->setTimer(0.5, 0.5);
    source->setEventHandler([&] {
        onQueue = onQueue && queue->isCurrent();
        // Incremented after onQueue is written, so a test thread that sees 4 also sees the verdict
        // of the fourth run.
        ++count;
    });
    source->resume();
    clock().advance(2);
    // advance does not wait for the serial queue, so the test waits for the firings at 0.5, 1, 1.5
    // and 2.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return count == 4; }));
    EXPECT_TRUE(onQueue);
}

TEST_F(ManualTime, DelayedPerformRunsUnlessCancelled) {
    int target = 0, other = 0;
    DelayedPerform::perform(&target, "a", 1, [&] { record(); });
    DelayedPerform::perform(&target, "b", 2, [&] { record(); });
    DelayedPerform::perform(&other, "a", 3, [&] { record(); });
    // A request is identified by target address and name together; the call without a name further
    // down drops whatever the target still has pending.
    DelayedPerform::cancelPreviousPerformRequests(&target, "b");
    EXPECT_EQ(DelayedPerform::pendingCount(&target), 1u);
    clock().advance(1);
    DelayedPerform::cancelPreviousPerformRequests(&other);
    clock().advance(5);
    EXPECT_EQ(fired, (std::vector<double>{1}));
}

TEST_F(ManualTime, SemaphoreAndGroupWaitsTimeOutOnTheClock) {
    DispatchSemaphore semaphore(0);
    auto group = DispatchGroup::create();
    group->enter();
    std::atomic<int> results = 0; // bit 0: semaphore timed out, bit 1: group timed out
    std::atomic<int> finished = 0;
    DispatchQueue::global()->async([&] {
        if (!semaphore.wait(5)) results |= 1;
        ++finished;
    });
    DispatchQueue::global()->async([&] {
        if (!group->wait(5)) results |= 2;
        ++finished;
    });
    // Both waiters must have scheduled their alarms before time moves.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return clock().pendingAlarmCount() == 2; }));
    // Both deadlines are 105. Had a waiter started after this advance, its deadline would be later
    // and the next 0.1 s would not release it.
    clock().advance(4.9);
    EXPECT_EQ(finished, 0);
    clock().advance(0.1);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return finished == 2; }));
    EXPECT_EQ(results, 3);
    group->leave();
    EXPECT_TRUE(group->wait(0));
    // A timed-out wait must leave no trace in the count, or this signal would go to the waiter
    // that gave up and the next wait would fail.
    semaphore.signal();
    EXPECT_TRUE(semaphore.wait(0));
}

// A thread's processor time is the calling thread's own, growing as it
// works and not with the uptime, on the system clock and on a manual one
// (which hosts install to run on the tour's time), until a test tells each
// reading of the manual clock how much more it reads.
TEST_F(ManualTime, ThreadTimeIsTheThreadsOwnUntilItsReadingsAreTold) {
    // Works until the thread time moves, since one round may be shorter than the clock's
    // resolution. The cap of 1000 rounds ends the loop on a clock that stands still, and the
    // volatile sum keeps the work from being optimised away.
    const auto worked = [](Clock& clock) {
        const double start = clock.threadTime();
        volatile double sum = 0;
        for (int round = 0; round < 1000 && clock.threadTime() <= start; ++round)
            for (int i = 0; i < 100000; ++i) sum = sum + i;
        return clock.threadTime() - start;
    };
    SystemClock system;
    EXPECT_GT(worked(system), 0) << "the thread's work is its time";
    EXPECT_GT(worked(clock()), 0) << "on a manual clock too";
    // A thread waiting while another works spends none of its own time:
    // the other works for 0.05 s of its own processor time.
    for (Clock* waiting : std::initializer_list<Clock*>{&system, &clock()}) {
        const double before = waiting->threadTime(), uptimeBefore = system.uptime();
        std::atomic<bool> done = false;
        std::thread other([&] {
            SystemClock own;
            const double start = own.threadTime();
            volatile double sum = 0;
            while (own.threadTime() - start < 0.05)
                for (int i = 0; i < 10000; ++i) sum = sum + i;
            done = true;
            done.notify_one();
        });
        // Blocks instead of polling, because a polling loop would spend this thread's own
        // processor time and break the 0.025 s limit.
        done.wait(false);
        other.join();
        ASSERT_GE(system.uptime() - uptimeBefore, 0.05) << "the other thread's work took its time";
        EXPECT_LT(waiting->threadTime() - before, 0.025) << "the waiting thread's time is its own, not the uptime";
    }
    const double before = clock().threadTime();
    clock().advance(5);
    EXPECT_LT(clock().threadTime() - before, 1) << "the uptime moving is no work of the thread";

    // From here each reading returns the total so far and then adds 0.25, so the first gives 0. An
    // extra call to threadTime would shift the later values.
    clock().setThreadTimePerReading(0.25);
    EXPECT_EQ(clock().threadTime(), 0.0);
    EXPECT_EQ(clock().threadTime(), 0.25);
    clock().advance(5);
    EXPECT_EQ(clock().threadTime(), 0.5) << "as told, whatever the uptime";
}

} // namespace
