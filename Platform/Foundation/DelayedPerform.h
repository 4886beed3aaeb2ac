#pragma once

#include <functional>
#include <string>

namespace foundation {

// Delayed calls on the main run loop, cancellable by target: the stand-in
// for performing a selector after a delay and cancelling previous requests.
class DelayedPerform {
public:
    // Runs `action` on the main thread after `delay` seconds of clock time,
    // unless a cancel for `target` (and `selector`) comes first.
    static void perform(const void* target, std::string selector, double delay, std::function<void()> action);
    static void cancelPreviousPerformRequests(const void* target);
    static void cancelPreviousPerformRequests(const void* target, const std::string& selector);
    // Requests waiting for `target`.
    static std::size_t pendingCount(const void* target);
};

} // namespace foundation
