/*
 * Runs operations on dispatch queues, first in first out, and counts those in flight against a
 * limit. addOperation() hooks a callback into the operation and lists it; startReadyOperations()
 * hands over as many as the limit allows. When an operation finishes, markFinished() calls the
 * hook, which leads to operationFinished(); that frees the slot and starts the next ones. The
 * operation's mutex and the queue's mutex are taken one after the other, not nested, and callbacks
 * run with neither held.
 */
#include "Platform/Foundation/OperationQueue.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/Mutex.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>

namespace foundation {

// MARK: - Operation

struct Operation::Sync {
    // Guards: completionBlock, the operation's onFinished_ (declared where
    // Sync is incomplete, so not annotated); finished_ turns true under it,
    // for those waiting on `finished`.
    Mutex mutex;
    std::condition_variable finished;
    std::function<void()> completionBlock GUARDED_BY(mutex);
};

Operation::Operation() : sync_(std::make_unique<Sync>()) {}
Operation::~Operation() = default;

void Operation::start() {
    // Checked once, before main(): a cancel that comes later does not interrupt the work, so a
    // long main() has to poll isCancelled() itself.
    if (isCancelled()) {
        // Finishing without running still frees the queue's slot and wakes those waiting.
        markFinished();
        return;
    }
    markExecuting();
    main();
    markFinished();
}

// Just raises the flag. A waiting operation stays in its queue until a thread calls start(), which
// then finishes it.
void Operation::cancel() { cancelled_ = true; }

void Operation::markExecuting() { executing_ = true; }

// Changes the state and takes both callbacks under the lock, then calls them without it, so they
// may use this operation's locking methods. A second call returns early, which keeps the callbacks
// from going out twice.
void Operation::markFinished() {
    std::function<void()> completion;
    std::function<void(Operation&)> onFinished;
    {
        MutexLock lock(sync_->mutex);
        if (finished_) return;
        executing_ = false;
        finished_ = true;
        completion = std::move(sync_->completionBlock);
        onFinished = std::move(onFinished_);
    }
    sync_->finished.notify_all();
    // Dispatched before the queue hears of the finish, so the block may run while operations()
    // still lists this one.
    if (completion) DispatchQueue::global()->async(std::move(completion));
    if (onFinished) onFinished(*this);
}

// Has to come before the operation finishes, because markFinished() takes the block once.
void Operation::setCompletionBlock(std::function<void()> block) {
    MutexLock lock(sync_->mutex);
    sync_->completionBlock = std::move(block);
}

void Operation::waitUntilFinished() {
    MutexLock lock(sync_->mutex);
    // finished_ turns true under this same lock, so the change cannot slip in between the test and
    // the sleep and leave the caller waiting.
    lock.wait(sync_->finished, [this] { return finished_.load(); });
}

std::string Operation::description() const {
    return stringWithFormat("%@ {executing = %d, finished = %d, cancelled = %d}", Object::description(), isExecuting(),
                            isFinished(), isCancelled());
}

BlockOperation::BlockOperation(std::function<void()> block) : block_(std::move(block)) {}

void BlockOperation::main() {
    if (block_) block_();
}

// MARK: - OperationQueue

struct OperationQueue::State {
    explicit State(long maxConcurrent) : maxConcurrent(maxConcurrent) {}

    mutable Mutex mutex;
    std::condition_variable drained;
    std::deque<OperationPtr> waiting GUARDED_BY(mutex);     // added, not started
    std::vector<OperationPtr> unfinished GUARDED_BY(mutex); // added, not finished, in order
    // Plain pointers are enough as identities: `unfinished` owns the operation for as long as it
    // is in here.
    std::set<const Operation*> started GUARDED_BY(mutex);   // handed to a thread, not finished
    long maxConcurrent GUARDED_BY(mutex);
    // Goes up and down together with `started`.
    long running GUARDED_BY(mutex) = 0;
    bool suspended GUARDED_BY(mutex) = false;
};

namespace {
thread_local std::weak_ptr<OperationQueue> currentOperationQueue;
} // namespace

OperationQueue::OperationQueue(std::string name, bool isMain)
    : name_(std::move(name)), isMain_(isMain),
      state_(std::make_shared<State>(isMain ? 1 : DefaultMaxConcurrentOperationCount)) {}

OperationQueue::~OperationQueue() = default;

std::shared_ptr<OperationQueue> OperationQueue::create(std::string name) {
    return std::shared_ptr<OperationQueue>(new OperationQueue(std::move(name), false));
}

std::shared_ptr<OperationQueue> OperationQueue::mainQueue() {
    // The pointer is not deleted, so the queue still exists while other statics are destroyed at
    // exit.
    static auto* queue = new std::shared_ptr<OperationQueue>(new OperationQueue("main", true));
    return *queue;
}

std::shared_ptr<OperationQueue> OperationQueue::currentQueue() { return currentOperationQueue.lock(); }

void OperationQueue::addOperation(OperationPtr operation) {
    if (!operation) return;
    {
        MutexLock opLock(operation->sync_->mutex);
        // The test and the setting of the hook share one lock: if two queues race for the same
        // operation, one gets it and the other throws.
        if (operation->onFinished_ || operation->isFinished() || operation->isExecuting())
            throw Exception(InvalidArgumentException,
                            "operation is finished, is executing or is already in a queue and cannot be enqueued");
        // Weak, because the queue's lists own the operation and a strong link back would be a
        // cycle. With the queue gone, the finish goes unreported.
        std::weak_ptr<OperationQueue> weakQueue = weak_from_this();
        operation->onFinished_ = [weakQueue](Operation& op) {
            if (auto queue = weakQueue.lock()) queue->operationFinished(op);
        };
    }
    {
        MutexLock lock(state_->mutex);
        state_->waiting.push_back(operation);
        state_->unfinished.push_back(operation);
    }
    startReadyOperations();
}

void OperationQueue::addOperationWithBlock(std::function<void()> block) {
    addOperation(std::make_shared<BlockOperation>(std::move(block)));
}

// Picks operations under the lock and dispatches them after it. With a limit of 2, one running and
// A, B, C waiting, A is taken and the loop ends; B and C stay until a finish calls this again. A
// negative limit takes everything, a limit of 0 nothing.
void OperationQueue::startReadyOperations() {
    std::vector<OperationPtr> starting;
    {
        MutexLock lock(state_->mutex);
        while (!state_->suspended && !state_->waiting.empty() &&
               (state_->maxConcurrent < 0 || state_->running < state_->maxConcurrent)) {
            auto operation = std::move(state_->waiting.front());
            state_->waiting.pop_front();
            // One that finished while waiting (cancelled) needs no thread.
            if (operation->isFinished()) continue;
            state_->started.insert(operation.get());
            // The slot is counted here, not when the thread begins, so a concurrent call cannot
            // exceed the limit.
            ++state_->running;
            starting.push_back(std::move(operation));
        }
    }
    auto target = isMain_ ? DispatchQueue::main() : DispatchQueue::global();
    std::weak_ptr<OperationQueue> weakQueue = weak_from_this();
    for (auto& operation : starting) {
        // Holds the operation strongly and the queue weakly: what was dispatched still runs after
        // the queue is gone.
        target->async([operation, weakQueue] {
            auto previous = currentOperationQueue;
            currentOperationQueue = weakQueue;
            // An asynchronous operation may return from here unfinished; it keeps its slot until
            // markFinished().
            operation->start();
            // Put back so that later work on this thread does not take this queue for its own.
            currentOperationQueue = previous;
        });
    }
}

void OperationQueue::operationFinished(Operation& operation) {
    {
        MutexLock lock(state_->mutex);
        // An operation that finished while still waiting had no slot, so `running` must stay as it
        // is and the operation just leaves the waiting list.
        if (state_->started.erase(&operation) > 0) {
            --state_->running;
        } else {
            std::erase_if(state_->waiting, [&](const OperationPtr& op) { return op.get() == &operation; });
        }
        auto& list = state_->unfinished;
        list.erase(
            std::remove_if(list.begin(), list.end(), [&](const OperationPtr& op) { return op.get() == &operation; }),
            list.end());
    }
    // Sent at each finish; the waiters test for themselves whether the list is empty.
    state_->drained.notify_all();
    startReadyOperations();
}

long OperationQueue::maxConcurrentOperationCount() const {
    MutexLock lock(state_->mutex);
    return state_->maxConcurrent;
}

// Lowering the limit does not stop what already runs; it holds back new starts until enough have
// finished. The main queue keeps its limit of 1.
void OperationQueue::setMaxConcurrentOperationCount(long count) {
    if (isMain_) return;
    {
        MutexLock lock(state_->mutex);
        state_->maxConcurrent = count < 0 ? DefaultMaxConcurrentOperationCount : count;
    }
    startReadyOperations();
}

bool OperationQueue::isSuspended() const {
    MutexLock lock(state_->mutex);
    return state_->suspended;
}

// Suspending holds back waiting operations while started ones go on. The call below does nothing
// while suspended and catches up on resuming.
void OperationQueue::setSuspended(bool suspended) {
    {
        MutexLock lock(state_->mutex);
        state_->suspended = suspended;
    }
    startReadyOperations();
}

std::vector<OperationPtr> OperationQueue::operations() const {
    MutexLock lock(state_->mutex);
    return state_->unfinished;
}

std::size_t OperationQueue::operationCount() const {
    MutexLock lock(state_->mutex);
    return state_->unfinished.size();
}

void OperationQueue::cancelAllOperations() {
    // Walks a copy, so an overridden cancel() runs without the lock and may call back into the
    // queue.
    for (auto& operation : operations()) operation->cancel();
}

// A suspended queue with operations waiting keeps the caller here until it is resumed and they
// finish.
void OperationQueue::waitUntilAllOperationsAreFinished() {
    MutexLock lock(state_->mutex);
    lock.wait(state_->drained, [this]() REQUIRES(state_->mutex) { return state_->unfinished.empty(); });
}

} // namespace foundation
