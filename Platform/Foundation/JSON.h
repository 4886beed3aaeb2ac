#pragma once

// JSON values are nlohmann::json. Public headers include only the forward
// declaration; sources that build or read values include <nlohmann/json.hpp>.
//
// A JSON null is a value of its own ("the server sent null") and differs from
// an absent value, which the kit spells std::optional<JSON> or a missing key.

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

using JSON = nlohmann::json;

class Data;
class Error;
using ErrorPtr = std::shared_ptr<const Error>;

// The deepest nesting of arrays and objects parseJSON reads; deeper text is
// refused.
inline constexpr int maximumJSONDepth = 512;

// Parses JSON text. On malformed input returns nullopt and sets `error` to an
// error in CocoaErrorDomain with code 3840 that names the position.
std::optional<JSON> parseJSON(const Data& data, ErrorPtr* error = nullptr);
std::optional<JSON> parseJSON(std::string_view text, ErrorPtr* error = nullptr);

// Compact JSON text of a value (UTF-8).
std::string serializeJSON(const JSON& value);
// Indented JSON text, keys sorted, for logs and files people read.
std::string serializeJSONPretty(const JSON& value);

// Why `value`, written by serializeJSON inside `enclosingLevels` arrays or
// objects, would not read back through parseJSON as an equal value: nested
// too deeply, a NaN or infinite number (written as null), text or a key that
// is not UTF-8 (written altered), binary data. nullopt when it reads back.
std::optional<std::string> jsonRoundTripProblem(const JSON& value, int enclosingLevels = 0);

// The platform-style description of a property-list value, as logged for
// dictionaries: {\n    key = value;\n} with nested indentation.
std::string describeJSON(const JSON& value);
// The same for values from outside: no longer than `maximumLength` bytes
// (a longer description is cut at a character boundary and ends in "…"),
// and containers nested deeper than `maximumDepth` show as "…". It never
// builds the whole description of a large value first.
std::string describeJSON(const JSON& value, std::size_t maximumLength, int maximumDepth);
// `text` cut to at most `maximumLength` bytes as above.
std::string truncatedText(std::string text, std::size_t maximumLength);

} // namespace foundation
