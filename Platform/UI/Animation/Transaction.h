#pragma once

#include "Platform/UI/Animation/TimingFunction.h"

#include <functional>
#include <optional>

namespace ui {

// Groups layer changes and sets how their implicit animations run. Between
// begin and commit (nested pairs allowed; a nested transaction inherits
// what it does not set itself):
// - animationDuration: the duration of implicit animations (0.25 s unless set);
// - animationTimingFunction: their pacing (the platform's default curve
//   unless set);
// - disableActions: when true, layer changes run no actions at all;
// - completionBlock: runs once every animation added during the
//   transaction (nested ones included) has stopped, finished or not; with
//   none added, on the next turn of the main run loop.
// A setter called outside begin/commit applies to the implicit transaction
// of the current run-loop turn, which commits when the turn ends.
// Main thread only.
class Transaction {
public:
    static void begin();
    // Ignored without a matching begin.
    static void commit();

    static double animationDuration();
    static void setAnimationDuration(double duration);
    // None: the platform's default curve.
    static std::optional<TimingFunction> animationTimingFunction();
    static void setAnimationTimingFunction(std::optional<TimingFunction> function);
    static bool disableActions();
    static void setDisableActions(bool disable);
    static std::function<void()> completionBlock();
    static void setCompletionBlock(std::function<void()> block);
};

} // namespace ui
