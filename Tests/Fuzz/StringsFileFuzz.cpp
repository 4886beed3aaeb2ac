// libFuzzer target for the .strings reader: a table read from any bytes
// writes out as quoted entries that read back as the same table, and the
// same text as UTF-16 (with its byte order mark) reads as the same table.

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/StringsFile.h"
#include "Platform/Foundation/UTF8.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <optional>
#include <string>
#include <string_view>

namespace {

using foundation::Data;
using foundation::StringsFile;
using fuzzing::check;

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string written(const foundation::StringsTable& table) {
    std::string text = "/* written back */\n";
    for (const auto& [key, value] : table) text += quoted(key) + " = " + quoted(value) + ";\n";
    return text;
}

// The code points of UTF-8 text, or nullopt when it is not well-formed.
std::optional<std::u32string> codePoints(std::string_view text) {
    std::u32string points;
    for (std::size_t i = 0; i < text.size();) {
        char32_t point = 0;
        const std::size_t length = foundation::utf8SequenceLength(text, i, &point);
        if (length == 0) return std::nullopt;
        points += point;
        i += length;
    }
    return points;
}

Data utf16LittleEndian(const std::u32string& points) {
    std::string bytes = "\xFF\xFE";
    auto unit = [&](char32_t u) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    };
    for (char32_t point : points) {
        if (point < 0x10000) {
            unit(point);
        } else {
            unit(0xD800 + ((point - 0x10000) >> 10));
            unit(0xDC00 + ((point - 0x10000) & 0x3FF));
        }
    }
    return Data::fromString(bytes);
}

} // namespace

ORVANE_FUZZ_TARGET(StringsFile) {
    Data bytes(data, size);
    auto table = StringsFile::parse(bytes);
    if (!table) return 0;
    auto again = StringsFile::parse(Data::fromString(written(*table)));
    check(again && *again == *table, "a written table reads back the same");

    bool plainUTF8 = size < 2 || (data[0] != 0xFF && data[0] != 0xFE && data[0] != 0xEF);
    if (!plainUTF8) return 0;
    if (auto points = codePoints(std::string_view(reinterpret_cast<const char*>(data), size))) {
        auto wide = StringsFile::parse(utf16LittleEndian(*points));
        check(wide && *wide == *table, "the same text in UTF-16 reads the same");
    }
    return 0;
}
