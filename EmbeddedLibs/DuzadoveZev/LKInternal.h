// Helpers shared by the engine's sources; not part of the engine's interface.
#pragma once

#include "EmbeddedLibs/DuzadoveZev/LKLocation.h"
#include "EmbeddedLibs/DuzadoveZev/LKLog.h"
#include "EmbeddedLibs/DuzadoveZev/LKMap.h"
#include "EmbeddedLibs/DuzadoveZev/LKMemory.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace lk {

// Smoothers process their time in slices; a slice shorter than this (an
// edited configuration's 1e-9 s, say) would make billions of them, so it
// counts as no slice at all.
constexpr double kMinimumSliceDuration = 0.001;

// Every allocation goes through LKAllocate: see LKMemory.h for what running
// out of memory does.
template <class T>
T* newZeroed() {
    return static_cast<T*>(LKAllocate(sizeof(T)));
}

// count zero-filled values of a plain type on the heap, released with the
// scope.
template <class T>
class ScratchArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    explicit ScratchArray(std::size_t count) : values_(static_cast<T*>(LKAllocate(count * sizeof(T)))) {}
    ~ScratchArray() { std::free(values_); }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;
    T& operator[](std::size_t i) { return values_[i]; }
    const T& operator[](std::size_t i) const { return values_[i]; }

private:
    T* values_;
};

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
