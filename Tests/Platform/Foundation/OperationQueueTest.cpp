/*
 * Checks how an operation queue orders, counts, cancels and finishes its operations. A hand-driven
 * asynchronous operation lets a test hold a queue's slot for as long as it likes, and the main run
 * loop is pumped until an expected state is reached. Some tests suspend the queue first, so that
 * nothing starts before the scene is set.
 */
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

using namespace foundation;

namespace {

// Finishes only when told to, like a network operation waiting for its task.
class ManualOperation : public Operation {
public:
    // Returning true means that the end of start() does not finish the operation; only
    // markFinished() does.
    bool isAsynchronous() const override { return true; }
    void start() override {
        // An operation cancelled before its start still has to report that it finished, or a queue
        // waiting for it would wait on. It leaves started false.
        if (isCancelled()) {
            markFinished();
            return;
        }
        markExecuting();
        // Set after markExecuting(), so a test that has seen started can rely on isExecuting().
        started = true;
    }
    void complete() { markFinished(); }
    // Like a network operation: cancelling finishes it at once.
    void cancel() override {
        // The cancellation is recorded first, so whoever sees the operation finish already finds
        // it cancelled.
        Operation::cancel();
        markFinished();
    }
    // Atomic because start() may run on a worker while the test thread reads it.
    std::atomic<bool> started = false;
};

TEST(OperationQueue, WidthOneRunsOperationsInOrder) {
    auto queue = OperationQueue::create("ordered");
    queue->setMaxConcurrentOperationCount(1);
    std::vector<int> order;
    // The vector has no lock: at width one no two blocks overlap. The index is captured by value
    // because the loop variable moves on.
    for (int i = 0; i < 100; ++i) queue->addOperationWithBlock([&, i] { order.push_back(i); });
    queue->waitUntilAllOperationsAreFinished();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(order[i], i);
    EXPECT_EQ(queue->operationCount(), 0u);
}

TEST(OperationQueue, AsynchronousOperationHoldsItsSlotUntilItFinishes) {
    auto queue = OperationQueue::create("async");
    queue->setMaxConcurrentOperationCount(1);
    auto first = std::make_shared<ManualOperation>();
    auto second = std::make_shared<ManualOperation>();
    std::atomic<bool> completionRan = false;
    first->setCompletionBlock([&] { completionRan = true; });
    queue->addOperation(first);
    queue->addOperation(second);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return first->started.load(); }));
    EXPECT_TRUE(first->isExecuting());
    // start() has returned for the first operation, yet it keeps the only slot, so the second
    // waits and both are counted.
    EXPECT_FALSE(second->started);
    EXPECT_EQ(queue->operationCount(), 2u);

    first->complete();
    EXPECT_TRUE(first->isFinished());
    // Waiting for the completion block as well matters because it writes to a local of this test.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return second->started && completionRan; }));
    second->complete();
    queue->waitUntilAllOperationsAreFinished();
}

TEST(OperationQueue, CancelledOperationsFinishWithoutRunning) {
    auto queue = OperationQueue::create("cancel");
    // Suspended so that none of the five can run before they are all cancelled.
    queue->setSuspended(true);
    std::atomic<int> ran = 0;
    std::vector<OperationPtr> operations;
    for (int i = 0; i < 5; ++i) {
        auto operation = std::make_shared<BlockOperation>([&] { ++ran; });
        operations.push_back(operation);
        queue->addOperation(operation);
    }
    EXPECT_EQ(queue->operations(), operations);
    queue->cancelAllOperations();
    queue->setSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran, 0);
    for (auto& operation : operations) EXPECT_TRUE(operation->isFinished() && operation->isCancelled());
}

TEST(OperationQueue, AnOperationThatFinishesWhileWaitingFreesNoSlot) {
    // The main queue hands its operations to the main thread, which runs
    // them only when the test pumps it: an operation started by mistake is
    // there to be seen, not somewhere on a worker yet to come.
    auto queue = OperationQueue::mainQueue();
    // The main queue is shared by the whole process, so anything left by another test would spoil
    // the counts. The test leaves it at zero again.
    ASSERT_EQ(queue->operationCount(), 0u);
    auto running = std::make_shared<ManualOperation>();
    auto waiting = std::make_shared<ManualOperation>();
    auto next = std::make_shared<ManualOperation>();
    queue->addOperation(running);
    queue->addOperation(waiting);
    queue->addOperation(next);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return running->started.load(); }));
    // Finishes an operation that never held the slot. The count drops from three to two, but the
    // next one must not start until the running one completes.
    waiting->cancel();
    RunLoop::main().runPendingTasks();
    EXPECT_EQ(queue->operationCount(), 2u);
    EXPECT_FALSE(next->started) << "the slot is still taken";
    running->complete();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return next->started.load(); }));
    EXPECT_FALSE(waiting->started);
    next->complete();
    EXPECT_EQ(queue->operationCount(), 0u);
}

TEST(OperationQueue, MainQueueRunsOnTheMainThreadWhenPumped) {
    bool ranOnMain = false;
    OperationQueue::mainQueue()->addOperationWithBlock(
        [&] { ranOnMain = RunLoop::isMainThread() && OperationQueue::currentQueue() == OperationQueue::mainQueue(); });
    // Adding a block from the main thread does not run it on the spot; it needs the loop to be
    // pumped.
    EXPECT_FALSE(ranOnMain);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return ranOnMain; }));
}

TEST(OperationQueue, AnOperationCannotBeAddedTwice) {
    auto queue = OperationQueue::create();
    // Keeps the operation waiting in the queue, so the second add cannot depend on whether it has
    // already run.
    queue->setSuspended(true);
    auto operation = std::make_shared<BlockOperation>([] {});
    queue->addOperation(operation);
    EXPECT_ANY_THROW(queue->addOperation(operation));
}

} // namespace
