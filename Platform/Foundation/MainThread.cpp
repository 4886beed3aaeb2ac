/*
 * Reports the offending call's place on stderr before aborting; nothing is defined here unless
 * ORVANE_THREAD_CHECKS is set.
 */
#include "Platform/Foundation/MainThread.h"

#include <cstdio>
#include <cstdlib>

namespace foundation {

#if defined(ORVANE_THREAD_CHECKS)
void mainThreadViolation(const char* function, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: %s is main thread only but ran on another thread\n", file, line, function);
    std::abort();
}
#endif

} // namespace foundation
