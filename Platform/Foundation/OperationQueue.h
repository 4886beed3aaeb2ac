#pragma once

#include "Platform/Foundation/Object.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace foundation {

class OperationQueue;

// A unit of work for an OperationQueue.
//
// A synchronous operation does its work in main() and is finished when main()
// returns. An asynchronous operation (isAsynchronous() answers true) overrides
// start(), begins its work and calls markFinished() itself when done, from
// any thread. An operation cancelled before it starts finishes without
// running. The completion block runs once, on a worker thread, after the
// operation finished.
class Operation : public Object {
public:
    Operation();
    ~Operation() override;

    virtual void start();
    virtual void main() {}
    virtual bool isAsynchronous() const { return false; }
    virtual void cancel();

    bool isCancelled() const { return cancelled_.load(); }
    bool isExecuting() const { return executing_.load(); }
    bool isFinished() const { return finished_.load(); }

    void setCompletionBlock(std::function<void()> block);
    // Blocks the caller until the operation finished. Not on its own queue.
    void waitUntilFinished();

    std::string description() const override;

protected:
    // State changes that the queue observes.
    void markExecuting();
    void markFinished();

private:
    friend class OperationQueue;
    struct Sync;

    std::atomic<bool> cancelled_{false};
    std::atomic<bool> executing_{false};
    std::atomic<bool> finished_{false};
    std::unique_ptr<Sync> sync_;
    std::function<void(Operation&)> onFinished_; // set by the queue
};

// An operation that runs a block.
class BlockOperation : public Operation {
public:
    explicit BlockOperation(std::function<void()> block);
    void main() override;

private:
    std::function<void()> block_;
};

using OperationPtr = std::shared_ptr<Operation>;

// Runs operations on the shared worker pool, at most
// maxConcurrentOperationCount at a time (DefaultMaxConcurrentOperationCount:
// no limit), in the order they were added. The main queue runs its
// operations one at a time on the main thread.
class OperationQueue : public std::enable_shared_from_this<OperationQueue> {
public:
    static constexpr long DefaultMaxConcurrentOperationCount = -1;

    static std::shared_ptr<OperationQueue> create(std::string name = {});
    static std::shared_ptr<OperationQueue> mainQueue();
    // The queue running the calling thread's operation, or nullptr.
    static std::shared_ptr<OperationQueue> currentQueue();
    ~OperationQueue();

    void addOperation(OperationPtr operation);
    void addOperationWithBlock(std::function<void()> block);

    long maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(long count);
    bool isSuspended() const;
    void setSuspended(bool suspended);
    const std::string& name() const { return name_; }

    // Operations added and not yet finished, in the order they were added.
    std::vector<OperationPtr> operations() const;
    std::size_t operationCount() const;
    void cancelAllOperations();
    // Blocks until every operation finished. Not from one of its own operations.
    void waitUntilAllOperationsAreFinished();

    struct State;

private:
    OperationQueue(std::string name, bool isMain);
    void startReadyOperations();
    void operationFinished(Operation& operation);

    std::string name_;
    bool isMain_;
    std::shared_ptr<State> state_;
};

using OperationQueuePtr = std::shared_ptr<OperationQueue>;

} // namespace foundation
