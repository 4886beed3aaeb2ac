#include "EmbeddedLibs/DuzadoveZev/LKGeometry.h"
#include "EmbeddedLibs/DuzadoveZev/LKMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

TEST(Memory, AllocationsAreZeroFilledAndTextsCopied) {
    auto* bytes = static_cast<unsigned char*>(LKAllocate(64));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(bytes[i], 0) << i;
    std::free(bytes);
    void* empty = LKAllocate(0);
    EXPECT_NE(empty, nullptr) << "a size of 0 still gives a pointer that free() takes";
    std::free(empty);

    const char* text = "Ground floor \xC3\xA9";
    char* copy = LKDuplicateText(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);
    std::free(copy);
    EXPECT_EQ(LKDuplicateText(nullptr), nullptr);
}

// Running out of memory anywhere in the engine ends the process the same
// way: the message on standard error, exit status -1. The utarray and uthash
// macros go the same way once an engine header is included.
TEST(MemoryDeathTest, RunningOutOfMemoryEndsTheProcessWithOneMessage) {
    struct Case {
        const char* name;
        std::function<void()> exhaust;
    };
    const Case cases[] = {
        {"LKOutOfMemory", [] { LKOutOfMemory(); }},
        {"utarray", [] { utarray_oom(); }},
        {"uthash", [] { uthash_fatal("out of memory"); }},
#if !defined(__SANITIZE_ADDRESS__)
        // The address sanitizer reports an impossible size itself.
        {"LKAllocate of more than the address space", [] { LKAllocate(SIZE_MAX / 2); }},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(c.exhaust(), ::testing::ExitedWithCode(255), "^DuzadoveZev: out of memory\n$");
    }
}

} // namespace
