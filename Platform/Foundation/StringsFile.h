#pragma once

#include <optional>
#include <string>
#include <unordered_map>

namespace foundation {

class Data;

// Key to translation, as a .strings file lists them.
using StringsTable = std::unordered_map<std::string, std::string>;

// The .strings format of localized texts:
//
//   /* Title of the map screen */
//   "map.title" = "Map";
//   // a line comment
//   "greeting" = "Hello \"%@\"\n";
//   plain_key = plain.value;
//   "unchanged";                      (the value is the key itself)
//
// Keys and values are quoted strings with the escapes \" \\ \n \t \r and
// \UXXXX (a UTF-16 unit; two in a row form a surrogate pair), or unquoted
// tokens of letters, digits and "_.-". Files are UTF-8, or UTF-16 with a byte
// order mark. A later entry replaces an earlier one with the same key.
class StringsFile {
public:
    // The table of a file's bytes; nullopt when they are not a valid file.
    static std::optional<StringsTable> parse(const Data& data);
};

} // namespace foundation
