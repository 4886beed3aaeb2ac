#pragma once

// What the kit's fuzz targets share: the check that aborts on a broken
// promise and the reading of an input as a JSON document.

#include "Platform/Foundation/JSON.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace fuzzing {

// Aborts, naming the promise, when `condition` does not hold: libFuzzer
// keeps the input and the corpus replay fails on it.
inline void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input read as the kit reads a server's JSON answer; none when it is
// not JSON.
inline std::optional<foundation::JSON> jsonOf(const std::uint8_t* data, std::size_t size) {
    return foundation::parseJSON(textOf(data, size));
}

} // namespace fuzzing
