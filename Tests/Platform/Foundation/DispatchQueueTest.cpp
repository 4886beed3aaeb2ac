/*
 * Exercises serial and concurrent queues, barriers, groups, one-time execution and the main queue
 * with real threads. Blocks capture locals of the test by reference, so a test must wait for its
 * blocks, by sync, a group or the run loop, before it returns. Work sent to the main queue runs
 * while the test thread, which is the main thread, pumps RunLoop::main().
 */
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace foundation;

namespace {

TEST(DispatchQueue, SerialQueueRunsBlocksOneAtATimeInOrder) {
    auto queue = DispatchQueue::create("serial");
    std::vector<int> order;
    std::atomic<int> active = 0;
    std::atomic<bool> overlapped = false;
    for (int i = 0; i < 500; ++i) {
        queue->async([&, i] {
            // Two blocks running at once would lift the counter to 2. The plain vector relies on
            // the same guarantee, as it has no lock.
            if (++active > 1) overlapped = true;
            order.push_back(i);
            --active;
        });
    }
    // On a serial queue this empty block runs after the 500 before it, so its return means they
    // have finished.
    queue->sync([] {});
    ASSERT_EQ(order.size(), 500u);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(order[i], i);
    EXPECT_FALSE(overlapped);
}

TEST(DispatchQueue, ConcurrentQueueRunsBlocksSideBySide) {
    auto queue = DispatchQueue::create("concurrent", DispatchQueue::Kind::Concurrent);
    // Each block waits for the other: this finishes only if both run at once.
    DispatchSemaphore first, second;
    // Declared after the semaphores and waited on below, so both blocks are done before the
    // semaphores are destroyed.
    auto group = DispatchGroup::create();
    queue->async(group, [&] {
        first.signal();
        second.wait();
    });
    queue->async(group, [&] {
        second.signal();
        first.wait();
    });
    EXPECT_TRUE(group->wait(-1));
}

TEST(DispatchQueue, BarrierExcludesReadersAndWriters) {
    auto queue = DispatchQueue::create("rw", DispatchQueue::Kind::Concurrent);
    std::atomic<int> readers = 0;
    std::atomic<bool> barrierSawReaders = false;
    std::atomic<int> barriersRunning = 0;
    std::atomic<bool> barriersOverlapped = false;
    int shared = 0; // written only inside barriers
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 4; ++i) {
            queue->async([&] {
                ++readers;
                // Yielding between the two updates gives a barrier that fails to exclude readers a
                // better chance of seeing a non-zero count.
                std::this_thread::yield();
                --readers;
            });
        }
        queue->barrierAsync([&] {
            if (readers != 0) barrierSawReaders = true;
            if (++barriersRunning > 1) barriersOverlapped = true;
            ++shared;
            --barriersRunning;
        });
    }
    int seen = -1;
    // Queued last and run as a barrier, it comes after all 50 increments and can read the plain
    // int without a lock.
    queue->barrierSync([&] { seen = shared; });
    EXPECT_EQ(seen, 50);
    EXPECT_FALSE(barrierSawReaders);
    EXPECT_FALSE(barriersOverlapped);
}

TEST(DispatchQueue, SyncRunsTheBlockBeforeReturningAndPassesExceptionsOn) {
    auto queue = DispatchQueue::create("sync");
    bool ran = false;
    bool ranOnQueue = false;
    queue->sync([&] {
        ran = true;
        ranOnQueue = queue->isCurrent();
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(ranOnQueue);
    // The exception is thrown inside the block and must surface from sync in the calling thread.
    EXPECT_THROW(queue->sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
}

TEST(DispatchQueue, SyncOnTheCurrentSerialQueueIsRefused) {
    auto queue = DispatchQueue::create("self");
    std::string name;
    queue->sync([&] {
        // Waiting here would deadlock: the inner block could start only after the outer one ends.
        // The exception is caught inside the outer block because sync would otherwise pass it on.
        try {
            queue->sync([] {});
        } catch (const Exception& e) {
            name = e.name();
        }
    });
    EXPECT_EQ(name, InternalInconsistencyException);
    EXPECT_THROW(DispatchQueue::main()->sync([] {}), Exception);
}

TEST(DispatchQueue, PostsFromOtherThreadsReachTheMainQueueInOrder) {
    std::vector<int> order;
    std::atomic<bool> allOnMain = true;
    std::thread poster([&] {
        for (int i = 0; i < 1000; ++i) {
            DispatchQueue::main()->async([&, i] {
                allOnMain = allOnMain && RunLoop::isMainThread();
                order.push_back(i);
            });
        }
    });
    // The pump runs the posted blocks on this thread, which also evaluates the condition, so the
    // vector needs no lock.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return order.size() == 1000; }));
    poster.join();
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(order[i], i);
    EXPECT_TRUE(allOnMain);
    EXPECT_FALSE(RunLoop::isMainThread() == false);
}

TEST(DispatchQueue, MainQueueSyncFromAnotherThreadWaitsForThePump) {
    std::atomic<bool> returned = false;
    bool ranOnMain = false;
    std::thread worker([&] {
        DispatchQueue::main()->sync([&] { ranOnMain = RunLoop::isMainThread(); });
        returned = true;
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return returned.load(); }));
    // Join only after pumping. The worker is blocked in sync until the main loop runs its block,
    // so joining first would hang both threads.
    worker.join();
    EXPECT_TRUE(ranOnMain);
}

TEST(DispatchQueue, GroupNotifiesOnceAllBlocksLeft) {
    auto queue = DispatchQueue::create("group", DispatchQueue::Kind::Concurrent);
    auto group = DispatchGroup::create();
    std::atomic<int> done = 0;
    // -1 marks that the notification has not run. It is written and read on the main thread.
    int doneAtNotify = -1;
    for (int i = 0; i < 20; ++i) queue->async(group, [&] { ++done; });
    group->notify(DispatchQueue::main(), [&] { doneAtNotify = done; });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return doneAtNotify != -1; }));
    EXPECT_EQ(doneAtNotify, 20);
    // The group is balanced by now, so one more leave has no matching entry and is refused.
    EXPECT_THROW(group->leave(), Exception);
}

TEST(DispatchQueue, OnceRunsExactlyOnceUnderContention) {
    DispatchOnce once;
    std::atomic<int> runs = 0;
    auto group = DispatchGroup::create();
    // Sixteen blocks compete for one DispatchOnce; the wait below also keeps the locals alive
    // until the last has finished.
    for (int i = 0; i < 16; ++i) DispatchQueue::global()->async(group, [&] { once([&] { ++runs; }); });
    group->wait();
    EXPECT_EQ(runs, 1);
}

TEST(DispatchQueue, CurrentNamesTheRunningQueue) {
    auto queue = DispatchQueue::create("named");
    std::string label;
    queue->sync([&] { label = DispatchQueue::current()->label(); });
    EXPECT_EQ(label, "named");
    // Outside any block the main thread counts as running on the main queue.
    EXPECT_EQ(DispatchQueue::current(), DispatchQueue::main());
}

} // namespace
