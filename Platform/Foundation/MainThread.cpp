#include "Platform/Foundation/MainThread.h"

#include <cstdio>
#include <cstdlib>

namespace foundation {

#if defined(ORVANE_THREAD_CHECKS)
void mainThreadViolation(const std::source_location& where) {
    std::fprintf(stderr, "%s:%u: %s is main thread only but ran on another thread\n", where.file_name(),
                 static_cast<unsigned>(where.line()), where.function_name());
    std::abort();
}
#endif

} // namespace foundation
