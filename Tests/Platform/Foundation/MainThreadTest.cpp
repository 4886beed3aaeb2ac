#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using foundation::RunLoop;

// The checked entry point here is RunLoop::runPendingTasks, which only the
// main thread may call; the UI and the kit's managers check theirs the same way.

TEST(MainThreadDeathTest, ACheckedEntryPointAbortsWhenAnotherThreadCallsIt) {
#if !defined(ORVANE_THREAD_CHECKS)
    GTEST_SKIP() << "thread checks are compiled in the Debug and Test builds only";
#endif
    // The child runs the test alone, so its main thread is the process's first one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::thread([] { RunLoop::main().runPendingTasks(); }).join(),
                 "runPendingTasks.* is main thread only but ran on another thread");
}

TEST(MainThreadTest, WorkHandedToTheMainQueuePassesTheCheck) {
    std::atomic<bool> ran{false};
    std::thread([&] {
        foundation::DispatchQueue::main()->async([&] {
            foundation::assertMainThread();
            ran = true;
        });
    }).join();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return ran.load(); }));
}
