#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

struct URLQueryItem {
    std::string name;
    std::optional<std::string> value;
    bool operator==(const URLQueryItem&) const = default;
};

// A URL reference (RFC 3986): scheme://user:password@host:port/path?query#fragment,
// kept as its text with the components located in it. Components are
// returned as written (percent-encoded), except where a function says it
// decodes.
class URL {
public:
    // Parses a URL. Text with characters that may not stand in a URL
    // unencoded (spaces, controls, non-ASCII, "<>\"{}|\\^`"), a "%" not
    // followed by two hex digits, brackets outside an IP-literal host, a
    // second "#", a malformed port (not digits, above 65535) or authority,
    // or an empty text gives nullopt. Relative references
    // ("maps/1?x=2", "/api", "//host/p") are accepted; isAbsolute() tells.
    static std::optional<URL> fromString(std::string_view text);
    // Parses `text` and resolves it against `base` (RFC 3986 section 5.2).
    static std::optional<URL> fromString(std::string_view text, const URL& base);
    // "file://" URL of an absolute file-system path (encoded as needed).
    static URL fileURLWithPath(std::string_view path);

    const std::string& absoluteString() const { return text_; }
    bool isAbsolute() const { return !scheme().empty(); }

    std::string scheme() const;      // lower-cased; "" when relative
    std::string host() const;        // lower-cased, IP literals without brackets; "" when none
    std::optional<int> port() const; // as written, nullopt when absent
    int effectivePort() const;       // the port, or 80 / 443 for http(s) and ws(s), -1 otherwise
    std::optional<std::string> user() const;
    std::optional<std::string> password() const;
    std::string path() const;                 // as written; "" when empty
    std::string decodedPath() const;          // percent-decoded
    std::optional<std::string> query() const; // without "?"
    std::optional<std::string> fragment() const;

    // Last segment of the decoded path ("" for "/" or an empty path).
    std::string lastPathComponent() const;
    // The URL with `component` (percent-encoded as a path segment) appended
    // to its path with one "/" between; query and fragment are dropped.
    URL appendingPathComponent(std::string_view component) const;
    // The URL with its query replaced by the encoded items (nullopt removes it).
    URL withQueryItems(const std::optional<std::vector<URLQueryItem>>& items) const;
    // Items of the query, names and values percent-decoded ("+" stays "+").
    std::vector<URLQueryItem> queryItems() const;

    // scheme://host[:port] of an absolute URL, for comparing origins; the
    // port only when it is not the scheme's default.
    std::string origin() const;

    bool isFileURL() const { return scheme() == "file"; }
    bool operator==(const URL& other) const { return text_ == other.text_; }
    std::string description() const { return text_; }

    // Percent-encodes every byte except RFC 3986 unreserved characters
    // (A-Z a-z 0-9 - . _ ~): safe for query keys and values, form fields and
    // path segments.
    static std::string percentEncode(std::string_view text);
    // Decodes %XX sequences; nullopt when one is malformed.
    static std::optional<std::string> percentDecode(std::string_view text);
    // Encodes items as name=value pairs joined by "&" with percentEncode.
    static std::string encodeQueryItems(const std::vector<URLQueryItem>& items);

private:
    struct Parts {
        std::size_t schemeEnd = 0; // length of scheme (0 = none)
        bool hasAuthority = false;
        std::size_t authorityBegin = 0, authorityEnd = 0;
        std::size_t pathBegin = 0, pathEnd = 0;
        std::optional<std::size_t> queryBegin, fragmentBegin; // after '?' / '#'
        std::size_t queryEnd = 0;
    };
    URL(std::string text, Parts parts) : text_(std::move(text)), parts_(parts) {}
    static std::optional<Parts> split(std::string_view text);

    std::string text_;
    Parts parts_;
};

} // namespace net
