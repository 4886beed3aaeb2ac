#pragma once

#include "Platform/Foundation/Object.h"

#include <algorithm>
#include <memory>
#include <vector>

// True when both are the same object (two nullptrs included), else whether
// the first is equal to the second (false when the first is nullptr).
bool LYEqualObjects(const foundation::ObjectPtr& a, const foundation::ObjectPtr& b);

// Two lists of objects: the same length and LYEqualObjects item by item.
template <class T>
bool LYEqualObjects(const std::vector<std::shared_ptr<T>>& a, const std::vector<std::shared_ptr<T>>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return LYEqualObjects(x, y); });
}
