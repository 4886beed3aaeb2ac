/*
 * Polls a condition, yielding between asks, until it holds or a steady clock deadline passes.
 */
#include "Tests/Support/HoldUntil.h"

#include <thread>

namespace testsupport {

bool holdUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + realTimeout;
    while (!done()) {
        // Asks once more, as the condition may have just come true.
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::yield();
    }
    return true;
}

} // namespace testsupport
