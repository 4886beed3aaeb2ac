/*
 * Counts the animations that joined a group and runs the group's completion a single time, once
 * the group is closed and its count is back to zero. The last stop and the close of an empty group
 * both end in completeIfDone, which tests the whole condition again.
 */
#include "Platform/UI/Animation/AnimationCompletionGroup.h"

#include "Platform/Foundation/RunLoop.h"

#include <algorithm>

namespace ui {

namespace {

std::vector<std::shared_ptr<AnimationCompletionGroup>>& openList() {
    // Allocated once and not deleted, so the list stays usable while other statics are destroyed
    // at exit.
    static auto* groups = new std::vector<std::shared_ptr<AnimationCompletionGroup>>();
    return *groups;
}

} // namespace

const std::vector<std::shared_ptr<AnimationCompletionGroup>>& AnimationCompletionGroup::openGroups() {
    return openList();
}

void AnimationCompletionGroup::open(const std::shared_ptr<AnimationCompletionGroup>& group) {
    openList().push_back(group);
}

void AnimationCompletionGroup::close(const std::shared_ptr<AnimationCompletionGroup>& group) {
    auto& groups = openList();
    const auto it = std::find(groups.begin(), groups.end(), group);
    if (it == groups.end()) return;
    groups.erase(it);
    group->closed_ = true;
    if (group->pending_ > 0) return;
    // Nothing to wait for: the completion still comes after the caller's turn.
    foundation::RunLoop::main().post([group] { group->completeIfDone(); });
}

void AnimationCompletionGroup::animationStopped(bool finished) {
    if (pending_ == 0) return;
    --pending_;
    if (!finished) cutShort_ = true;
    if (closed_) completeIfDone();
}

void AnimationCompletionGroup::completeIfDone() {
    if (completed_ || !closed_ || pending_ > 0) return;
    completed_ = true;
    if (completion_) {
        // Moved out first, so what the completion captured is released on return even if the group
        // lives on.
        const auto completion = std::move(completion_);
        completion(!cutShort_);
    }
}

} // namespace ui
