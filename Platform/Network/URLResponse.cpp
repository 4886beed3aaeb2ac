/*
 * Holds what a server or another source answered, and derives the MIME type and expected length
 * from the header fields. An HTTPURLResponse parses the fields as received for its base class,
 * then keeps a canonical copy in which names that differ in case are merged. Later lookups
 * canonicalize the requested name and search that copy directly. Nothing changes after
 * construction, and the status texts are computed on demand.
 */
#include "Platform/Network/URLResponse.h"

#include <cctype>

namespace net {

namespace {

// A field as the response keeps it (see canonicalized): the values of every
// field of that name, whatever its case, joined with ", ". Names are compared
// whole, also past a NUL byte.
std::optional<std::string> findField(const std::map<std::string, std::string>& headers, std::string_view field) {
    const std::string name = HTTPURLResponse::canonicalHeaderName(field);
    std::optional<std::string> found;
    for (const auto& [key, value] : headers) {
        if (HTTPURLResponse::canonicalHeaderName(key) != name) continue;
        // Two spellings such as "etag" and "ETag" are separate keys in the incoming map, so the
        // loop must go through to the end and not stop at the first match.
        if (found) *found += ", " + value;
        else found = value;
    }
    return found;
}

// "text/html; charset=utf-8" → "text/html".
std::optional<std::string> mimeTypeOf(const std::map<std::string, std::string>& headers) {
    auto contentType = findField(headers, "Content-Type");
    if (!contentType) return std::nullopt;
    std::string type = contentType->substr(0, contentType->find(';'));
    auto begin = type.find_first_not_of(" \t");
    // A value of nothing but blanks, or one that starts with ";", counts as no MIME type.
    if (begin == std::string::npos) return std::nullopt;
    // " Text/HTML ; charset=utf-8" was cut to " Text/HTML " above; trimming gives "Text/HTML", and
    // the loop lowers it to "text/html".
    type = type.substr(begin, type.find_last_not_of(" \t") - begin + 1);
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return type;
}

// Accepts plain digits only. Any 18-digit number fits in a long long, so std::stoll cannot
// overflow. A sign, a blank or two merged values such as "5, 5" contain other characters and give
// -1, the value for an unknown length.
long long contentLengthOf(const std::map<std::string, std::string>& headers) {
    auto length = findField(headers, "Content-Length");
    if (!length || length->empty() || length->size() > 18 ||
        length->find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoll(*length);
}

// Names that become equal are joined in the order of the incoming map, where upper case sorts
// before lower: "ETag: a" and "etag: b" become "Etag: a, b".
std::map<std::string, std::string> canonicalized(const std::map<std::string, std::string>& headers) {
    std::map<std::string, std::string> result;
    for (const auto& [name, value] : headers) {
        auto [it, inserted] = result.emplace(HTTPURLResponse::canonicalHeaderName(name), value);
        if (!inserted) it->second += ", " + value;
    }
    return result;
}

} // namespace

URLResponse::URLResponse(URL url, std::optional<std::string> mimeType, long long expectedContentLength)
    : url_(std::move(url)), mimeType_(std::move(mimeType)), expectedLength_(expectedContentLength) {}

URLResponse::~URLResponse() = default;

std::string URLResponse::description() const { return "<URLResponse> { URL: " + url_.absoluteString() + " }"; }

// The base class is built before the members, so `headerFields` is still read by canonicalized at
// the end and must not be moved from earlier.
HTTPURLResponse::HTTPURLResponse(URL url, int statusCode, std::map<std::string, std::string> headerFields)
    : URLResponse(std::move(url), mimeTypeOf(headerFields), contentLengthOf(headerFields)), status_(statusCode),
      headers_(canonicalized(headerFields)) {}

std::optional<std::string> HTTPURLResponse::valueForHTTPHeaderField(const std::string& field) const {
    auto it = headers_.find(canonicalHeaderName(field));
    if (it == headers_.end()) return std::nullopt;
    return it->second;
}

// A letter is raised at the start and after each dash, and lowered elsewhere: "x-cache-ID" becomes
// "X-Cache-Id". The result depends on the name alone, so stored names and lookups meet in the same
// form.
std::string HTTPURLResponse::canonicalHeaderName(std::string_view name) {
    std::string result(name);
    bool wordStart = true;
    for (char& c : result) {
        // toupper and tolower are undefined for negative values other than EOF, which a plain char
        // above 127 may be.
        auto byte = static_cast<unsigned char>(c);
        c = static_cast<char>(wordStart ? std::toupper(byte) : std::tolower(byte));
        wordStart = c == '-';
    }
    return result;
}

std::string HTTPURLResponse::localizedStringForStatusCode(int statusCode) {
    switch (statusCode) {
    case 100: return "continue";
    case 101: return "switching protocols";
    case 200: return "no error";
    case 201: return "created";
    case 202: return "accepted";
    case 203: return "non-authoritative information";
    case 204: return "no content";
    case 205: return "reset content";
    case 206: return "partial content";
    case 300: return "multiple choices";
    case 301: return "moved permanently";
    case 302: return "found";
    case 303: return "see other";
    case 304: return "not modified";
    case 305: return "needs proxy";
    case 307: return "temporarily redirected";
    case 308: return "permanently redirected";
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 402: return "payment required";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 406: return "unacceptable";
    case 407: return "proxy authentication required";
    case 408: return "request timed out";
    case 409: return "conflict";
    case 410: return "no longer exists";
    case 411: return "length required";
    case 412: return "precondition failed";
    case 413: return "request too large";
    case 414: return "requested URL too long";
    case 415: return "unsupported media type";
    case 416: return "requested range not satisfiable";
    case 417: return "expectation failed";
    case 429: return "too many requests";
    case 500: return "internal server error";
    case 501: return "unimplemented";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    case 504: return "gateway timed out";
    case 505: return "unsupported version";
    default: break;
    }
    // Codes without a text of their own fall back to their class: 418 gives "client error".
    // Whatever lies outside 100 to 499, such as 0 or 600, ends as "server error".
    if (statusCode >= 100 && statusCode < 200) return "informational";
    if (statusCode >= 200 && statusCode < 300) return "success";
    if (statusCode >= 300 && statusCode < 400) return "redirected";
    if (statusCode >= 400 && statusCode < 500) return "client error";
    return "server error";
}

std::string HTTPURLResponse::description() const {
    std::string text = "<HTTPURLResponse> { URL: " + url().absoluteString() +
                       " } { Status Code: " + std::to_string(status_) + ", Headers {";
    for (const auto& [name, value] : headers_) text += "\n    \"" + name + "\": \"" + value + "\"";
    // With fields, the closing brace goes on a line of its own; without any, it follows directly.
    return text + (headers_.empty() ? "} }" : "\n} }");
}

} // namespace net
