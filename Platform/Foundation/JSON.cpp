/*
 * Parses, checks, serializes and describes JSON values on top of nlohmann's library. Parsing scans
 * the raw text for nesting before the library sees it, then reports that refusal and the library's
 * exceptions the same way: nullopt plus an Error if the caller asked for one. Descriptions come
 * from one recursive writer that appends to a single string; the bounded form lets it overshoot
 * slightly and then cuts the result to length.
 */
#include "Platform/Foundation/JSON.h"

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/UTF8.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace foundation {

namespace {

// The parser itself is iterative, but serializing and describing a value
// recurse, so untrusted text may not nest deeper than this.
constexpr int kMaximumDepth = maximumJSONDepth;

constexpr long kInvalidJSONCode = 3840;

// Counts open brackets outside strings and leaves all other syntax to the parser, including
// mismatched pairs such as "[}". Stray closers never take the depth below zero, so leading ones
// cannot buy extra levels.
bool nestedTooDeeply(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Steps over the escaped character, so an escaped quote does not end the string and a
            // bracket after it stays uncounted.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Exactly kMaximumDepth open containers pass; the next opener is refused.
            if (++depth > kMaximumDepth) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// Returns nullopt itself so that a caller can report and leave in one statement; a null `error`
// skips building the Error.
std::nullopt_t failParsing(ErrorPtr* error, const std::string& problem) {
    if (error) {
        *error = Error::make(CocoaErrorDomain, kInvalidJSONCode,
                             JSON{{LocalizedDescriptionKey,
                                   "The data couldn\u2019t be read because it isn\u2019t in the correct format."},
                                  {"NSDebugDescription", problem}});
    }
    return std::nullopt;
}

// nlohmann's messages start with "[json.exception.parse_error.101] ".
std::string withoutExceptionTag(const char* message) {
    std::string_view text(message);
    if (!text.empty() && text.front() == '[') {
        auto end = text.find("] ");
        if (end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return std::string(text);
}

// Escapes for reading, not as JSON: other control characters and UTF-8 bytes pass through
// unchanged.
void appendQuoted(std::string& out, const std::string& text) {
    out += '"';
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    out += '"';
}

// Tells whether text can stand without quotes. Empty text cannot, since it would leave nothing
// visible after "key = ".
bool consistsOf(const std::string& text, bool allowDot) {
    if (text.empty()) return false;
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                     (allowDot && c == '.');
        if (!plain) return false;
    }
    return true;
}

void appendIndent(std::string& out, int level) { out.append(static_cast<std::size_t>(level) * 4, ' '); }

// A container's text starts with its own indentation, so a nested container
// sits one level further right than the key or line that introduces it.
//
// With `bounds`, the text stops growing soon after it passes the maximum
// length, and containers deeper than the maximum depth show as an ellipsis.
struct DescriptionBounds {
    std::size_t maximumLength;
    int maximumDepth;
};

const char* const ellipsis = "\u2026";

// Strictly greater, because truncatedText adds its ellipsis only to text longer than the limit;
// stopping at exactly the limit would hide that something was left out.
bool pastBounds(const std::string& out, const DescriptionBounds* bounds) {
    return bounds && out.size() > bounds->maximumLength;
}

// `level` is the number of containers around the value and sets its indentation. `nested` matters
// only for strings: a top-level one prints raw, one inside a container may need quotes.
void describe(std::string& out, const JSON& value, int level, bool nested, const DescriptionBounds* bounds) {
    if (pastBounds(out, bounds)) return;
    // With a maximum depth of 1 the outermost container is written out and each container directly
    // in it becomes an ellipsis; with 0 even the outermost does.
    if (bounds && value.is_structured() && level >= bounds->maximumDepth) {
        out += ellipsis;
        return;
    }
    switch (value.type()) {
    case JSON::value_t::object:
        appendIndent(out, level);
        out += "{\n";
        for (const auto& [key, element] : value.items()) {
            if (pastBounds(out, bounds)) break;
            appendIndent(out, level + 1);
            if (consistsOf(key, false)) out += key;
            else appendQuoted(out, key);
            out += " = ";
            describe(out, element, level + 1, true, bounds);
            out += ";\n";
        }
        appendIndent(out, level);
        out += '}';
        break;
    case JSON::value_t::array:
        appendIndent(out, level);
        out += "(\n";
        for (std::size_t i = 0; i < value.size() && !pastBounds(out, bounds); ++i) {
            appendIndent(out, level + 1);
            describe(out, value[i], level + 1, true, bounds);
            out += i + 1 < value.size() ? ",\n" : "\n";
        }
        appendIndent(out, level);
        out += ')';
        break;
    case JSON::value_t::string: {
        // One byte beyond the limit is kept so that the output counts as too long. That cut may
        // split a UTF-8 sequence, but truncatedText later cuts before the damaged end.
        const auto& whole = value.get_ref<const std::string&>();
        // Only as much of a long text as can still show.
        const std::string text = bounds ? whole.substr(0, bounds->maximumLength + 1) : whole;
        if (!nested || consistsOf(text, true)) out += text;
        else appendQuoted(out, text);
        break;
    }
    case JSON::value_t::boolean: out += value.get<bool>() ? '1' : '0'; break;
    case JSON::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
    case JSON::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
    case JSON::value_t::number_float:
        // The cast selects an overload: a plain double would be ambiguous between the float, long
        // double and integer versions.
        out += format_detail::describeNumber(static_cast<long double>(value.get<double>()));
        break;
    case JSON::value_t::binary: {
        const auto& bytes = value.get_binary();
        out += "{length = " + std::to_string(bytes.size()) + ", bytes = 0x";
        static const char digits[] = "0123456789abcdef";
        for (std::uint8_t b : bytes) {
            out += digits[b >> 4];
            out += digits[b & 15];
        }
        out += '}';
        break;
    }
    case JSON::value_t::null:
    case JSON::value_t::discarded: out += "<null>"; break;
    }
}

} // namespace

// Walks depth first and returns the first problem that would keep the value from surviving
// serializing and parsing again, or nullopt. `enclosingLevels` counts the containers around
// `value`.
std::optional<std::string> jsonRoundTripProblem(const JSON& value, int enclosingLevels) {
    switch (value.type()) {
    case JSON::value_t::object:
    case JSON::value_t::array:
        // A container with kMaximumDepth others around it is one level too many, the same limit
        // parseJSON applies. Testing before descending also bounds this recursion.
        if (enclosingLevels >= kMaximumDepth)
            return "it is nested deeper than " + std::to_string(kMaximumDepth) + " levels";
        for (auto element = value.begin(); element != value.end(); ++element) {
            if (value.is_object() && !isValidUTF8(element.key())) return "it holds a key that is not UTF-8";
            if (auto problem = jsonRoundTripProblem(*element, enclosingLevels + 1)) return problem;
        }
        return std::nullopt;
    case JSON::value_t::string:
        if (isValidUTF8(value.get_ref<const std::string&>())) return std::nullopt;
        return "it holds text that is not UTF-8";
    case JSON::value_t::number_float:
        // JSON has no form for NaN or infinity; the serializer writes null for them.
        if (std::isfinite(value.get<double>())) return std::nullopt;
        return "it holds a number that is not finite";
    case JSON::value_t::binary: return "it holds binary data";
    case JSON::value_t::discarded: return "it is no value";
    default: return std::nullopt;
    }
}

std::optional<JSON> parseJSON(const Data& data, ErrorPtr* error) {
    return parseJSON(std::string_view(reinterpret_cast<const char*>(data.bytes()), data.length()), error);
}

std::optional<JSON> parseJSON(std::string_view text, ErrorPtr* error) {
    if (nestedTooDeeply(text))
        return failParsing(error, "JSON text is nested deeper than " + std::to_string(kMaximumDepth) + " levels.");
    try {
        // Throws on malformed text, empty text included, so the catch below is the normal path for
        // bad input.
        return JSON::parse(text.begin(), text.end());
    } catch (const JSON::exception& e) {
        return failParsing(error, withoutExceptionTag(e.what()));
    }
}

// An indent of -1 puts everything on one line. The replace handler substitutes U+FFFD for invalid
// UTF-8, where the default handler would throw.
std::string serializeJSON(const JSON& value) { return value.dump(-1, ' ', false, JSON::error_handler_t::replace); }

std::string serializeJSONPretty(const JSON& value) { return value.dump(2, ' ', false, JSON::error_handler_t::replace); }

std::string describeJSON(const JSON& value) {
    std::string out;
    describe(out, value, 0, false, nullptr);
    return out;
}

std::string describeJSON(const JSON& value, std::size_t maximumLength, int maximumDepth) {
    const DescriptionBounds bounds{maximumLength, maximumDepth};
    std::string out;
    describe(out, value, 0, false, &bounds);
    return truncatedText(std::move(out), maximumLength);
}

// Lengths are in bytes and include the three-byte ellipsis: 12 bytes with a limit of 10 are cut to
// 7, giving 10 again. A limit below 3 still yields the whole ellipsis.
std::string truncatedText(std::string text, std::size_t maximumLength) {
    if (text.size() <= maximumLength) return text;
    const std::size_t marker = std::string_view(ellipsis).size();
    // text[cut] is the first byte dropped; while it is a continuation byte, the cut moves back to
    // the start of that character, so the result may fall a little short of the limit.
    std::size_t cut = maximumLength > marker ? maximumLength - marker : 0;
    // Not inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text + ellipsis;
}

} // namespace foundation
