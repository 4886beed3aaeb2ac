/*
 * Splits a query at "&" and each pair at its first "=", decodes both halves and keeps them in a
 * map that value() searches. Splitting comes before decoding, so an encoded %26 or %3D stays
 * inside its name or value. percentEncode goes the other way, for writing parameters into a new
 * query.
 */
#include "Samples/EditorService/QueryString.h"

#include <algorithm>
#include <cctype>

namespace samples {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

QueryString::QueryString(std::string_view query) {
    std::size_t start = 0;
    // "<=" admits a last round at the very end, for an empty query or one ending in "&"; its empty
    // pair is skipped.
    while (start <= query.size()) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view pair = query.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (!pair.empty())
            parameters_[percentDecode(pair.substr(0, equals))] =
                equals == std::string_view::npos ? std::string() : percentDecode(pair.substr(equals + 1));
        start = end + 1;
    }
}

std::optional<std::string> QueryString::value(const std::string& name) const {
    const auto found = parameters_.find(name);
    if (found == parameters_.end()) return std::nullopt;
    return found->second;
}

std::string QueryString::percentDecode(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            // A "%" without two hex digits stays as it is: "%4" remains "%4", while "%41" becomes
            // "A".
            decoded += text[i];
        }
    }
    return decoded;
}

std::string QueryString::percentEncode(std::string_view text) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string encoded;
    for (char c : text) {
        // isalnum and the kHex index need a value from 0 to 255, which a signed char above 0x7F
        // would not give.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
    }
    return encoded;
}

} // namespace samples
