#pragma once

// Functional helpers over lists. Each returns a new container and leaves its
// argument unchanged. "No result" is an empty std::optional or a null
// pointer; such results are dropped.

#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace linqish {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

// The present value of a result: T of std::optional<T>, the pointer itself
// for std::shared_ptr, the result unchanged otherwise.
template <class R>
struct PresentOf {
    using type = R;
};
template <class T>
struct PresentOf<std::optional<T>> {
    using type = T;
};
template <class R>
using Present = typename PresentOf<R>::type;

template <class R>
bool isPresent(const R& result) {
    if constexpr (IsOptional<R>::value || IsSharedPtr<R>::value || std::is_pointer_v<R>)
        return static_cast<bool>(result);
    else return true;
}

template <class R>
Present<R> presentValue(R&& result) {
    if constexpr (IsOptional<std::remove_cvref_t<R>>::value) return *std::forward<R>(result);
    else return std::forward<R>(result);
}

// The filter's reading of a result: none drops the element, a boolean or
// number keeps it when true (non-zero), any other object keeps it.
template <class R>
bool keeps(const R& result) {
    if constexpr (IsOptional<R>::value) return result.has_value() && keeps(*result);
    else if constexpr (IsSharedPtr<R>::value || std::is_pointer_v<R>) return result != nullptr;
    else if constexpr (std::is_arithmetic_v<R>) return result != R{};
    else return true;
}

} // namespace linqish

// The results of `block` for each element that are not none, in order.
template <class T, class Block>
auto selectUsingBlock(const std::vector<T>& list, Block block) {
    using R = std::remove_cvref_t<std::invoke_result_t<Block&, const T&>>;
    std::vector<linqish::Present<R>> results;
    for (const auto& element : list) {
        auto result = block(element);
        if (linqish::isPresent(result)) results.push_back(linqish::presentValue(std::move(result)));
    }
    return results;
}

// The factory's results for (element, secondArgument), none dropped: how
// model lists are built from JSON arrays with their parent key.
template <class T, class Factory, class Second>
auto collect(const std::vector<T>& list, Factory factory, const Second& secondArgument) {
    return selectUsingBlock(list, [&](const T& element) { return factory(element, secondArgument); });
}

// None for an empty list; else the first element folded with each next one.
template <class T, class Block>
std::optional<T> aggregateUsingBlock(const std::vector<T>& list, Block block) {
    if (list.empty()) return std::nullopt;
    T accumulated = list.front();
    for (std::size_t i = 1; i < list.size(); ++i) accumulated = block(accumulated, list[i]);
    return accumulated;
}

template <class T>
std::optional<T> firstObject(const std::vector<T>& list) {
    if (list.empty()) return std::nullopt;
    return list.front();
}

// The elements whose test result keeps them (see linqish::keeps).
template <class T, class Test>
std::vector<T> filter(const std::vector<T>& list, Test test) {
    std::vector<T> kept;
    for (const auto& element : list)
        if (linqish::keeps(test(element))) kept.push_back(element);
    return kept;
}

// Each element under its key; elements without a key are skipped and the
// last of several elements with one key wins.
template <class T, class KeyOf>
auto indexedWithKey(const std::vector<T>& list, KeyOf keyOf) {
    using K = linqish::Present<std::remove_cvref_t<std::invoke_result_t<KeyOf&, const T&>>>;
    std::map<K, T> index;
    for (const auto& element : list) {
        auto key = keyOf(element);
        if (linqish::isPresent(key)) index.insert_or_assign(linqish::presentValue(std::move(key)), element);
    }
    return index;
}

// The elements grouped by key, in order; elements without a key are skipped.
template <class T, class KeyOf>
auto groupedWithKey(const std::vector<T>& list, KeyOf keyOf) {
    using K = linqish::Present<std::remove_cvref_t<std::invoke_result_t<KeyOf&, const T&>>>;
    std::map<K, std::vector<T>> groups;
    for (const auto& element : list) {
        auto key = keyOf(element);
        if (linqish::isPresent(key)) groups[linqish::presentValue(std::move(key))].push_back(element);
    }
    return groups;
}

// The first element whose value equals `value`, none matching none.
template <class T, class V, class ValueOf>
std::optional<T> firstObjectWithValue(const std::vector<T>& list, const std::optional<V>& value, ValueOf valueOf) {
    for (const auto& element : list) {
        std::optional<V> elementValue = valueOf(element);
        if (elementValue == value) return element;
    }
    return std::nullopt;
}
