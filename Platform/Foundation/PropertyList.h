#pragma once

#include "Platform/Foundation/JSON.h"

#include <cstddef>
#include <optional>
#include <string>

namespace foundation {

class Data;

// XML property lists (the Info.plist format) as JSON values.
//
// Reading maps <dict> to an object, <array> to an array, <string> and <key>
// to strings, <integer> to an integer, <real> to a floating-point number,
// <true/> and <false/> to booleans. Two kinds have no JSON counterpart and
// are read as strings: <date> keeps its ISO 8601 text
// ("2024-03-01T12:00:00Z") and <data> becomes its Base64 text with the
// white space removed (decode it with Data::fromBase64).
//
// Property lists come from files the kit does not control, so reading is
// bounded (maximumSize, maximumDepth), never touches the network or other
// files (no DTD loading, no entity expansion) and refuses entity references.
class PropertyList {
public:
    static constexpr std::size_t maximumSize = 16 * 1024 * 1024;
    // Nesting of arrays and dictionaries. Below libxml2's own limit of 256
    // nested elements, so this bound is the one that applies.
    static constexpr int maximumDepth = 200;

    // The value of a property list. On malformed input returns nullopt and
    // sets `error` (CocoaErrorDomain, code 3840; "NSDebugDescription" in its
    // user info says what is wrong). For a property list past maximumSize or
    // maximumDepth the error's description says which, in place of "isn't in
    // the correct format".
    static std::optional<JSON> parse(const Data& data, ErrorPtr* error = nullptr);
    // Reads and parses a regular file of at most maximumSize bytes; a
    // missing, unreadable, irregular or larger file gives the file error of
    // Data::contentsOfFile.
    static std::optional<JSON> contentsOfFile(const std::string& path, ErrorPtr* error = nullptr);

    // XML property-list text of a value. Binary JSON values are written as
    // <data>. Throws Exception(InvalidArgumentException) for a null value or
    // a string with characters XML cannot carry (control characters other
    // than tab, line feed and carriage return).
    static std::string xmlText(const JSON& value);
    // Writes xmlText(value) to a file atomically.
    static bool writeToFile(const JSON& value, const std::string& path, ErrorPtr* error = nullptr);
};

} // namespace foundation
