/*
 * Replaces the global operator new and delete with versions over malloc and free, and lets a
 * thread make its own allocations fail after a chosen count. The constructor fills the thread's
 * record, every operator new passes through allocate, which reads and updates it, and the
 * destructor disarms it.
 */
#include "Tests/Classes/MapSurface/FailingAllocations.h"

#include <cstdlib>
#include <new>

namespace {

struct Failing {
    bool armed = false, failed = false;
    std::size_t left = 0, bytes = 0;
};
// One record per thread, so a second FailingAllocations on the same thread would overwrite the
// first one's count.
thread_local Failing failing;

void* allocate(std::size_t size) {
    if (failing.armed) {
        // With `left` at 2, two allocations pass and the third throws; `left` stays 0, so later
        // ones throw too.
        if (failing.left == 0) {
            failing.failed = true;
            throw std::bad_alloc();
        }
        --failing.left;
        failing.bytes += size;
    }
    // malloc(0) may return null, which would look like exhausted memory, so one byte is asked for.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

// The forms that return null in place of throwing too, so that every
// block our operator delete frees is one of ours.
void* allocateOrNull(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace testsupport {

FailingAllocations::FailingAllocations(std::size_t succeeding) { failing = {true, false, succeeding, 0}; }

FailingAllocations::~FailingAllocations() { failing.armed = false; }

bool FailingAllocations::failed() const { return failing.failed; }

std::size_t FailingAllocations::bytesAsked() const { return failing.bytes; }

} // namespace testsupport
