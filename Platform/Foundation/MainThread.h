#pragma once

#include "Platform/Foundation/RunLoop.h"

namespace foundation {

// The check at every main-thread-only entry point. Builds that define
// ORVANE_THREAD_CHECKS (the Debug and Test build types) abort with the
// caller's function and place when it is reached from another thread; other
// builds compile it to nothing. (The caller's place comes from the
// compiler's builtins rather than std::source_location, which clang 14 with
// libstdc++ 12 lacks.)
#if defined(ORVANE_THREAD_CHECKS)
[[noreturn]] void mainThreadViolation(const char* function, const char* file, int line);

inline void assertMainThread(const char* function = __builtin_FUNCTION(), const char* file = __builtin_FILE(),
                             int line = __builtin_LINE()) {
    if (!RunLoop::isMainThread()) mainThreadViolation(function, file, line);
}
#else
inline void assertMainThread(const char* = nullptr, const char* = nullptr, int = 0) {}
#endif

} // namespace foundation
