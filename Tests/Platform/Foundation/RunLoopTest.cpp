// The main run loop's turns: work that other threads post while a turn runs
// waits for the next turn, the main thread's own work does not, and a loop
// nested in a task still sees other threads' work.

#include "Platform/Foundation/RunLoop.h"

#include "Platform/Foundation/DispatchQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using foundation::RunLoop;

TEST(RunLoop, ATurnLeavesWhatOtherThreadsPostMeanwhileToTheNext) {
    auto& loop = RunLoop::main();
    loop.runPendingTasks();
    std::vector<std::string> ran;
    loop.post([&] {
        ran.push_back("first");
        std::thread([&] { loop.post([&] { ran.push_back("from another thread"); }); }).join();
        foundation::DispatchQueue::main()->async([&] { ran.push_back("from the main thread"); });
    });

    EXPECT_EQ(loop.runPendingTasks(), 2u);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "from the main thread"}));
    EXPECT_EQ(loop.pendingTaskCount(), 1u);
    EXPECT_EQ(loop.runPendingTasks(), 1u);
    EXPECT_EQ(ran.back(), "from another thread");
}

TEST(RunLoop, ALoopNestedInATaskRunsWhatOtherThreadsPost) {
    auto& loop = RunLoop::main();
    bool arrived = false;
    bool waited = false;
    loop.post([&] {
        std::thread([&] { loop.post([&] { arrived = true; }); }).join();
        waited = loop.runUntil([&] { return arrived; });
    });
    loop.runPendingTasks();
    EXPECT_TRUE(waited);
}

} // namespace
