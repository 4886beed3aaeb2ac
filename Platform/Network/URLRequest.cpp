/*
 * Looks up and edits a request's header fields without regard to case, although the map itself
 * orders names by their exact bytes. Reads and writes go through findField, which is how the map
 * keeps one spelling per field.
 */
#include "Platform/Network/URLRequest.h"

#include <strings.h>

#include <algorithm>

namespace net {

namespace {

// A template so that it yields a const iterator for lookups and a mutable one for changes.
template <class Map>
auto findField(Map& headers, const std::string& field) {
    return std::find_if(headers.begin(), headers.end(),
                        [&](const auto& entry) { return ::strcasecmp(entry.first.c_str(), field.c_str()) == 0; });
}

} // namespace

std::optional<std::string> URLRequest::valueForHTTPHeaderField(const std::string& field) const {
    auto it = findField(headers_, field);
    if (it == headers_.end()) return std::nullopt;
    return it->second;
}

void URLRequest::setValue(std::optional<std::string> value, const std::string& field) {
    // The old entry goes first: setting "etag" over "ETag" would otherwise leave two spellings
    // side by side.
    if (auto it = findField(headers_, field); it != headers_.end()) headers_.erase(it);
    if (value) headers_[field] = std::move(*value);
}

void URLRequest::addValue(const std::string& value, const std::string& field) {
    if (auto it = findField(headers_, field); it != headers_.end()) it->second += ", " + value;
    else headers_[field] = value;
}

std::string URLRequest::description() const { return "<URLRequest: " + method_ + " " + url_.absoluteString() + ">"; }

} // namespace net
