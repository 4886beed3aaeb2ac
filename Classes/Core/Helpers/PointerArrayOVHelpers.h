#pragma once

// Copy-on-write lists of weakly held observers. The list a caller holds is
// never changed: adding or removing makes a new list, dropping entries whose
// object has gone, so a list being walked on one thread never changes under
// it while another thread swaps in a new one.

#include <algorithm>
#include <memory>
#include <vector>

template <class T>
using OVWeakPointerArray = std::vector<std::weak_ptr<T>>;

template <class T>
OVWeakPointerArray<T> ov_compacted(const OVWeakPointerArray<T>& list) {
    OVWeakPointerArray<T> live;
    for (const auto& entry : list)
        if (!entry.expired()) live.push_back(entry);
    return live;
}

template <class T>
OVWeakPointerArray<T> ov_arrayByAddingPointer(const OVWeakPointerArray<T>& list, const std::shared_ptr<T>& pointer) {
    auto copy = list;
    copy.push_back(pointer);
    return ov_compacted(copy);
}

template <class T>
OVWeakPointerArray<T> ov_arrayByRemovingPointer(const OVWeakPointerArray<T>& list, const T* pointer) {
    auto copy = list;
    auto found = std::find_if(copy.begin(), copy.end(),
                              [pointer](const std::weak_ptr<T>& entry) { return entry.lock().get() == pointer; });
    if (found != copy.end()) copy.erase(found);
    return ov_compacted(copy);
}
