// libFuzzer target for the header fields of an HTTP response, as a server
// sends them: two bytes of status code, then "name: value" lines. Names are
// found whatever their case, stored canonical, and the content type and
// length read from them are well-formed and agree with the stored fields.

#include "Platform/Network/URLResponse.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace {

using fuzzing::check;
using net::HTTPURLResponse;

std::map<std::string, std::string> fieldsOf(std::string_view text) {
    std::map<std::string, std::string> fields;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view value = line.substr(colon + 1);
        if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        fields[std::string(line.substr(0, colon))] = std::string(value);
    }
    return fields;
}

std::string upperCased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The digits of a Content-Length field, -1 for anything else.
long long lengthIn(const std::optional<std::string>& field) {
    if (!field || field->empty() || field->size() > 18) return -1;
    for (char c : *field)
        if (c < '0' || c > '9') return -1;
    return std::stoll(*field);
}

void checkMimeType(const std::optional<std::string>& type) {
    if (!type) return;
    check(!type->empty() && type->find(';') == std::string::npos, "a MIME type without parameters");
    check(type->front() != ' ' && type->front() != '\t' && type->back() != ' ' && type->back() != '\t',
          "a MIME type without surrounding blanks");
    for (char c : *type) check(!(c >= 'A' && c <= 'Z'), "a lower-case MIME type");
}

} // namespace

ORVANE_FUZZ_TARGET(HTTPURLResponse) {
    if (size < 2) return 0;
    int status = data[0] << 8 | data[1];
    auto fields = fieldsOf(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
    HTTPURLResponse response(*net::URL::fromString("https://example.com/a"), status, fields);

    check(response.statusCode() == status, "status kept");
    check(!HTTPURLResponse::localizedStringForStatusCode(status).empty(), "a status text");
    check(response.expectedContentLength() == lengthIn(response.valueForHTTPHeaderField("Content-Length")),
          "the content length is the one the Content-Length field holds");
    checkMimeType(response.mimeType());
    for (const auto& [name, value] : response.allHeaderFields())
        check(HTTPURLResponse::canonicalHeaderName(name) == name, "stored names are canonical");
    for (const auto& [name, value] : fields) {
        auto found = response.valueForHTTPHeaderField(upperCased(name));
        check(found && found->find(value) != std::string::npos, "every field is found whatever the case");
    }
    response.description();
    return 0;
}
