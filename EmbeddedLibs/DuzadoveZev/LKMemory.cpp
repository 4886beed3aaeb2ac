/*
 * Supplies zeroed memory and text copies, ending the process when allocation fails.
 */
#include "EmbeddedLibs/DuzadoveZev/LKMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {

void LKOutOfMemory(void) {
    std::fputs("DuzadoveZev: out of memory\n", stderr);
    std::_Exit(-1);
}

void* LKAllocate(size_t size) {
    // calloc may return null for zero bytes, which would be mistaken for running out of memory.
    void* memory = std::calloc(1, size == 0 ? 1 : size);
    if (!memory) LKOutOfMemory();
    return memory;
}

char* LKDuplicateText(const char* text) {
    if (!text) return nullptr;
    const size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(LKAllocate(size));
    std::memcpy(copy, text, size);
    return copy;
}

} // extern "C"
