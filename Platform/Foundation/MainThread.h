#pragma once

#include "Platform/Foundation/RunLoop.h"

#include <source_location>

namespace foundation {

// The check at every main-thread-only entry point. Builds that define
// ORVANE_THREAD_CHECKS (the Debug and Test build types) abort with the
// caller's function and place when it is reached from another thread; other
// builds compile it to nothing.
#if defined(ORVANE_THREAD_CHECKS)
[[noreturn]] void mainThreadViolation(const std::source_location& where);

inline void assertMainThread(const std::source_location& where = std::source_location::current()) {
    if (!RunLoop::isMainThread()) mainThreadViolation(where);
}
#else
inline void assertMainThread(const std::source_location& = std::source_location::current()) {}
#endif

} // namespace foundation
