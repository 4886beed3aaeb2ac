// Helpers shared by the engine's sources; not part of the engine's interface.
#pragma once

#include "EmbeddedLibs/DuzadoveZev/LKLocation.h"
#include "EmbeddedLibs/DuzadoveZev/LKLog.h"
#include "EmbeddedLibs/DuzadoveZev/LKMap.h"

#include <utarray.h>

#include <cstdlib>
#include <cstring>

namespace lk {

// The engine has no error return for memory: running out ends the process.
[[noreturn]] inline void outOfMemory() { std::exit(-1); }

inline void* allocZeroed(std::size_t size) {
    void* p = std::calloc(1, size);
    if (!p) outOfMemory();
    return p;
}

template <class T>
T* newZeroed() {
    return static_cast<T*>(allocZeroed(sizeof(T)));
}

inline char* duplicateText(const char* text) {
    if (!text) return nullptr;
    std::size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (!copy) outOfMemory();
    std::memcpy(copy, text, n);
    return copy;
}

inline UT_array* newArray(const UT_icd* icd) {
    UT_array* a;
    utarray_new(a, icd);
    return a;
}

inline void freeArray(UT_array*& a) {
    if (a) utarray_free(a);
    a = nullptr;
}

// A new array with the source's descriptor and a copy of every element.
inline UT_array* copyArray(const UT_array* source, const UT_icd* icd) {
    UT_array* a = newArray(icd);
    if (source) utarray_concat(a, source);
    return a;
}

inline unsigned length(const UT_array* a) { return a ? a->i : 0u; }

// A location that carries only its status.
inline LKLocation withStatus(int status) {
    LKLocation location{};
    location.status = status;
    return location;
}

// A fix at a point of a map.
inline LKLocation fixAt(const LKMap* map, LKPoint point) {
    LKLocation location{};
    location.status = LKLocationStatusFix;
    location.point = point;
    location.map = map->integerKey;
    return location;
}

template <class T>
T* at(const UT_array* a, unsigned i) {
    return reinterpret_cast<T*>(a->d + a->icd.sz * i);
}

// Fills a zeroed record with the window [start, start + duration) of source,
// as LKLogSplitDuration does for a heap record.
void splitDurationInto(LKLog* window, const LKLog* source, double start, double duration);

// A window of a log that releases itself.
struct LogWindow {
    LogWindow(const LKLog* source, double start, double duration);
    ~LogWindow();
    LogWindow(const LogWindow&) = delete;
    LogWindow& operator=(const LogWindow&) = delete;
    LKLog log{};
};

// An array that releases itself.
struct OwnedArray {
    explicit OwnedArray(UT_array* a) : array(a) {}
    ~OwnedArray() { freeArray(array); }
    OwnedArray(const OwnedArray&) = delete;
    OwnedArray& operator=(const OwnedArray&) = delete;
    UT_array* array;
};

} // namespace lk
