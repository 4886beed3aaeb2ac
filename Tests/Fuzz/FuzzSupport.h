#pragma once

// What the kit's fuzz targets share beside FuzzTarget.h: the reading of an
// input as a JSON document, and the application key models are read under.

#include "Classes/Core/Model/OVEditorKey.h"
#include "Platform/Foundation/JSON.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace fuzzing {

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input read as the kit reads a server's JSON answer; none when it is
// not JSON.
inline std::optional<foundation::JSON> jsonOf(const std::uint8_t* data, std::size_t size) {
    return foundation::parseJSON(textOf(data, size));
}

// The key of the application whose models the targets read.
inline const std::shared_ptr<const OVEditorKey>& appKey() {
    static const std::shared_ptr<const OVEditorKey> key = OVEditorKey::keyWithIdentifier("app-1");
    return key;
}

} // namespace fuzzing
