#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

// Holds the calling thread, without running the main run loop, until `done`
// answers true or `realTimeout` of real time passes; returns the last answer
// of `done`, which the caller must check. For a test that has to see work
// arrive on the main queue before it runs there, or a worker that has to
// wait for another thread; everything else waits with RunLoop::runUntil.
[[nodiscard]] bool holdUntil(const std::function<bool()>& done,
                             std::chrono::milliseconds realTimeout = std::chrono::seconds(10));

} // namespace testsupport
