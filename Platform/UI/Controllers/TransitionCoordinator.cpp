/*
 * Queues blocks for a transition and runs them in two steps, first the animations, then the
 * completions; queueing closes when the first step starts.
 */
#include "Platform/UI/Controllers/TransitionCoordinator.h"

#include <utility>

namespace ui {

TransitionCoordinator::TransitionCoordinator(bool animated, double duration)
    : animated_(animated), duration_(duration) {}

bool TransitionCoordinator::animateAlongsideTransition(Block animation, Block completion) {
    if (animationsRan_) return false;
    if (animation) animations_.push_back(std::move(animation));
    if (completion) completions_.push_back(std::move(completion));
    return true;
}

void TransitionCoordinator::runAnimations() {
    animationsRan_ = true;
    // Taken out of the member first, so the loop walks a list that no block can change.
    const auto animations = std::exchange(animations_, {});
    for (const auto& animation : animations) animation(*this);
}

void TransitionCoordinator::runCompletions() {
    const auto completions = std::exchange(completions_, {});
    for (const auto& completion : completions) completion(*this);
}

} // namespace ui
