/*
 * Keeps the open transactions as a stack of frames, with a completion group open for as long as
 * its frame is on the stack. Setters write to the top frame, and create an implicit one when the
 * stack is empty; the getters for duration, timing function and disabled actions search from the
 * top down and end in a default. Explicit frames leave through commit, implicit ones through a
 * run-loop observer.
 */
#include "Platform/UI/Animation/Transaction.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/AnimationCompletionGroup.h"

#include <memory>
#include <vector>

namespace ui {

namespace {

constexpr double kDefaultDuration = 0.25;

struct Frame {
    std::optional<double> duration;
    // The outer optional tells whether this frame set the function, the inner one whether it chose
    // a curve. A nested transaction can thus go back to the default curve although an outer one
    // set another.
    std::optional<std::optional<TimingFunction>> timingFunction;
    std::optional<bool> disableActions;
    std::function<void()> completion;
    std::shared_ptr<AnimationCompletionGroup> group = std::make_shared<AnimationCompletionGroup>();
    bool implicit = false;
};

std::vector<Frame>& frames() {
    // Allocated once and not freed, so the stack stays usable while other static objects are
    // destroyed at exit.
    static auto* stack = new std::vector<Frame>();
    return *stack;
}

void pushFrame(bool implicit) {
    Frame frame;
    frame.implicit = implicit;
    AnimationCompletionGroup::open(frame.group);
    frames().push_back(std::move(frame));
}

void popFrame() {
    Frame frame = std::move(frames().back());
    frames().pop_back();
    // The block reaches the group only at commit, so a later setCompletionBlock replaces an
    // earlier one. The group's bool is dropped because the block takes no argument.
    if (frame.completion) {
        frame.group->setCompletion([completion = std::move(frame.completion)](bool) { completion(); });
    }
    AnimationCompletionGroup::close(frame.group);
}

// An explicit transaction still open when the turn ends stops the loop, so an implicit one beneath
// it stays open too, until a later turn finds it on top.
void commitImplicitTransaction() {
    while (!frames().empty() && frames().back().implicit) popFrame();
}

// The frame a setter changes: the innermost open one, or the implicit
// transaction of this run-loop turn.
Frame& frameToChange() {
    if (frames().empty()) {
        // The static initializer registers the observer a single time, when an implicit
        // transaction is first needed.
        [[maybe_unused]] static const bool observing = [] {
            foundation::RunLoop::main().addTurnObserver(commitImplicitTransaction);
            return true;
        }();
        pushFrame(true);
    }
    return frames().back();
}

// The innermost value a frame set, if any.
template <class T>
std::optional<T> lookUp(std::optional<T> Frame::*field) {
    const auto& stack = frames();
    // If an outer frame sets a duration of 1 and the inner one only disables actions, a search for
    // the duration passes the inner frame and answers 1.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if ((*it).*field) return (*it).*field;
    return std::nullopt;
}

} // namespace

void Transaction::begin() {
    foundation::assertMainThread();
    pushFrame(false);
}

void Transaction::commit() {
    foundation::assertMainThread();
    // The implicit transaction, when there is one, lies below every explicit one.
    if (frames().empty() || frames().back().implicit) return;
    popFrame();
}

double Transaction::animationDuration() { return lookUp(&Frame::duration).value_or(kDefaultDuration); }

void Transaction::setAnimationDuration(double duration) {
    foundation::assertMainThread();
    frameToChange().duration = duration;
}

std::optional<TimingFunction> Transaction::animationTimingFunction() {
    // Flattens the two optionals: a function nobody set and one set to none both come out as none.
    return lookUp(&Frame::timingFunction).value_or(std::nullopt);
}

void Transaction::setAnimationTimingFunction(std::optional<TimingFunction> function) {
    foundation::assertMainThread();
    frameToChange().timingFunction = std::move(function);
}

bool Transaction::disableActions() { return lookUp(&Frame::disableActions).value_or(false); }

void Transaction::setDisableActions(bool disable) {
    foundation::assertMainThread();
    frameToChange().disableActions = disable;
}

// Unlike the other settings, the block is not inherited: an outer transaction's block is not
// visible here.
std::function<void()> Transaction::completionBlock() { return frames().empty() ? nullptr : frames().back().completion; }

void Transaction::setCompletionBlock(std::function<void()> block) {
    foundation::assertMainThread();
    frameToChange().completion = std::move(block);
}

} // namespace ui
