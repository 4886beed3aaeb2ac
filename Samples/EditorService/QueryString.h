#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace samples {

// A request's query string, decoded: "+" is a space and %XX a byte; a name
// without "=" has the empty value; the last of repeated names wins.
class QueryString {
public:
    explicit QueryString(std::string_view query);

    std::optional<std::string> value(const std::string& name) const;
    const std::map<std::string, std::string>& parameters() const { return parameters_; }

    static std::string percentDecode(std::string_view text);
    // Percent-encodes every byte outside RFC 3986's unreserved characters.
    static std::string percentEncode(std::string_view text);

private:
    std::map<std::string, std::string> parameters_;
};

} // namespace samples
