#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace foundation {

class DispatchGroup;

// Work queues in the manner of the platform's dispatch library.
//
// - main(): the main thread's run loop; its blocks run when the main thread
//   pumps RunLoop::main().
// - global(): one process-wide concurrent queue.
// - serial / concurrent queues made with create(); their blocks run on the
//   threads of a shared, growing worker pool, so a block may block (on a
//   semaphore, on sync to another queue) without starving the others.
//
// A concurrent queue runs blocks side by side; a barrier block waits for the
// blocks queued before it, then runs alone, and the blocks queued after it
// wait for it. sync() runs the block and returns once it ran; calling sync()
// on the queue the caller is running on would wait for itself and throws
// an Exception named "NSInternalInconsistencyException" instead.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    enum class Kind { Main, Serial, Concurrent };
    using Block = std::function<void()>;

    static std::shared_ptr<DispatchQueue> main();
    static std::shared_ptr<DispatchQueue> global();
    static std::shared_ptr<DispatchQueue> create(std::string label, Kind kind = Kind::Serial);
    // The queue whose block the calling thread runs, or nullptr.
    static std::shared_ptr<DispatchQueue> current();

    const std::string& label() const { return label_; }
    Kind kind() const { return kind_; }
    bool isCurrent() const;

    void async(Block block);
    void async(const std::shared_ptr<DispatchGroup>& group, Block block);
    void sync(const Block& block);
    // Runs `block` once `seconds` of clock time have passed (0 or less: now).
    void asyncAfter(double seconds, Block block);
    void barrierAsync(Block block);
    void barrierSync(const Block& block);

    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    struct State;

private:
    DispatchQueue(std::string label, Kind kind);
    void submit(Block block, bool barrier);
    void waitFor(Block block, bool barrier);

    std::string label_;
    Kind kind_;
    std::shared_ptr<State> state_;
};

using DispatchQueuePtr = std::shared_ptr<DispatchQueue>;

// Tracks a set of blocks; notify runs a block once all have left.
class DispatchGroup {
public:
    static std::shared_ptr<DispatchGroup> create();

    void enter();
    void leave();
    // Queues `block` on `queue` once the group is empty (at once if it is).
    void notify(const DispatchQueuePtr& queue, std::function<void()> block);
    // Waits until the group is empty or `timeoutSeconds` of clock time pass
    // (negative: forever); answers whether it became empty.
    bool wait(double timeoutSeconds = -1);

    DispatchGroup();
    ~DispatchGroup();

private:
    struct State;
    std::shared_ptr<State> state_;
};

// A counting semaphore whose time-outs are measured on the Clock.
class DispatchSemaphore {
public:
    explicit DispatchSemaphore(long value = 0);
    ~DispatchSemaphore();

    // Answers whether a waiter was woken.
    bool signal();
    // Decrements, waiting while the count is zero; answers false when
    // `timeoutSeconds` of clock time passed first (negative: wait forever).
    bool wait(double timeoutSeconds = -1);

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Runs a block exactly once per token, safe against concurrent callers.
class DispatchOnce {
public:
    void operator()(const std::function<void()>& block);

private:
    std::once_flag flag_;
};

// A timer source: fires its handler on its queue at start + k * interval.
// Created suspended; resume() starts it. A one-shot timer has interval 0.
// Missed firings are coalesced into one. The leeway is the lateness the
// system may add; this runtime fires on time and keeps it for callers.
class DispatchTimerSource : public std::enable_shared_from_this<DispatchTimerSource> {
public:
    static std::shared_ptr<DispatchTimerSource> create(DispatchQueuePtr queue);
    ~DispatchTimerSource();

    // `startSeconds` from now, then every `intervalSeconds` (<= 0: once).
    void setTimer(double startSeconds, double intervalSeconds, double leewaySeconds = 0);
    void setEventHandler(std::function<void()> handler);
    void setCancelHandler(std::function<void()> handler);
    void resume();
    void suspend();
    // Stops the timer for good; the cancel handler runs on the queue.
    void cancel();
    bool isCancelled() const;
    double interval() const;
    double leeway() const;

private:
    explicit DispatchTimerSource(DispatchQueuePtr queue);
    void arm();
    void fired(std::uint64_t generation);

    struct State;
    std::shared_ptr<State> state_;
};

} // namespace foundation
