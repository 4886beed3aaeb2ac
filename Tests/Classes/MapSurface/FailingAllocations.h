#pragma once

#include <cstddef>

namespace testsupport {

// While one lives, the calling thread's allocations through operator new
// succeed `succeeding` times and then fail, each throwing std::bad_alloc as
// an allocator out of memory does; other threads allocate as ever. The
// map surface's tests have their operator new and delete replaced by ones
// that call malloc and free for it.
//
//     for (std::size_t after = 0;; ++after) {
//         testsupport::FailingAllocations failing(after);
//         try { drawSomething(); } catch (const std::bad_alloc&) { ... continue; }
//         break;
//     }
class FailingAllocations {
public:
    explicit FailingAllocations(std::size_t succeeding);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    // Whether one of the thread's allocations has failed since it began.
    bool failed() const;
    // The bytes the thread's allocations have asked for since it began.
    std::size_t bytesAsked() const;
};

} // namespace testsupport
