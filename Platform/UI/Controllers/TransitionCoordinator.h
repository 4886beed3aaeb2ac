#pragma once

#include "Platform/Foundation/Object.h"

#include <functional>
#include <vector>

namespace ui {

// What a size or trait transition hands the view controllers it passes:
// whether it animates and for how long, and a place to queue work that runs
// along with its animation and after it. The window makes one per
// transition (Window::transitionToSize); the blocks receive the coordinator
// itself as their context.
class TransitionCoordinator : public foundation::Object {
public:
    using Block = std::function<void(const TransitionCoordinator& context)>;

    TransitionCoordinator(bool animated, double duration);

    bool isAnimated() const { return animated_; }
    double transitionDuration() const { return duration_; }

    // Queues `animation` to run inside the transition's animation, once the
    // new size and traits are in place, and `completion` to run after the
    // transition; either may be empty. False, and nothing is queued, once
    // the transition's animations have run.
    bool animateAlongsideTransition(Block animation, Block completion);

private:
    friend class Window;

    // The driver's two steps, each run once, blocks in the order queued.
    void runAnimations();
    void runCompletions();

    bool animated_;
    double duration_;
    bool animationsRan_ = false;
    std::vector<Block> animations_;
    std::vector<Block> completions_;
};

} // namespace ui
