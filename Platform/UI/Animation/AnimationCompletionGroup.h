#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace ui {

// The animations added while a transaction or a view animation block is
// open, and what to run once all of them have stopped: the completion gets
// finished = true unless one of them was cut short. A group that is closed
// with nothing added completes on the next turn of the main run loop.
//
// Every animation added while groups are open joins each of them, so an
// outer transaction or block also waits for what nested ones add.
class AnimationCompletionGroup {
public:
    using Completion = std::function<void(bool finished)>;

    explicit AnimationCompletionGroup(Completion completion = {}) : completion_(std::move(completion)) {}

    void setCompletion(Completion completion) { completion_ = std::move(completion); }

    // The groups open now, outermost first.
    static const std::vector<std::shared_ptr<AnimationCompletionGroup>>& openGroups();
    static void open(const std::shared_ptr<AnimationCompletionGroup>& group);
    // Takes the group off the open list and lets it complete.
    static void close(const std::shared_ptr<AnimationCompletionGroup>& group);

    // An animation joined; it will report animationStopped once.
    void animationAdded() { ++pending_; }
    void animationStopped(bool finished);

    std::size_t pendingCount() const { return pending_; }

private:
    void completeIfDone();

    Completion completion_;
    std::size_t pending_ = 0;
    bool closed_ = false;
    bool cutShort_ = false;
    bool completed_ = false;
};

} // namespace ui
