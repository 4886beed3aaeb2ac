/*
 * Parses, resolves, builds and takes apart URLs. split() checks a text and finds the offsets of
 * its components, fromString() stores both, and the accessors cut their answers out of the stored
 * text on demand, leaving its spelling as it was. Methods that derive a new URL compose a text and
 * send it through fromString() again, so the offsets match the text they belong to. The authority
 * is kept as one range, which splitAuthority() divides anew whenever the host, port, user or
 * password is asked for.
 */
#include "Platform/Network/URL.h"

#include <algorithm>
#include <filesystem>

namespace net {

namespace {

constexpr std::string_view kSubDelimiters = "!$&'()*+,;=";

// Plain ASCII comparisons: the locale plays no part, and a byte of a UTF-8 sequence is simply no
// letter.
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

bool isSubDelimiter(char c) { return kSubDelimiters.find(c) != std::string_view::npos; }

// Characters that may stand unencoded somewhere in a URL.
bool isURLCharacter(char c) {
    // Spaces, control characters and non-ASCII bytes are not among these and must be escaped. '%'
    // is, but split() also checks the two digits after it.
    return isUnreserved(c) || isSubDelimiter(c) || std::string_view(":/?#[]@%").find(c) != std::string_view::npos;
}

// Expects a hex digit; percentDecode() checks that before calling.
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

std::string lowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// Each character is unreserved, a sub-delimiter, a valid %XX or in `extra`.
bool consistsOf(std::string_view text, std::string_view extra) {
    // '%' passes without a look at its digits because split() has checked the escapes of the whole
    // text before an authority gets here.
    for (char c : text)
        if (!isUnreserved(c) && !isSubDelimiter(c) && c != '%' && extra.find(c) == std::string_view::npos) return false;
    return true;
}

// The pieces of an authority: [userinfo@]host[:port].
struct Authority {
    std::optional<std::string_view> userinfo;
    std::string_view host; // without the brackets of an IP literal
    std::string_view port; // digits, possibly empty
    bool valid = false;
};

// The views point into `text`. `valid` becomes true only at the end, so an early return means
// failure, whatever fields are already filled.
Authority splitAuthority(std::string_view text) {
    Authority authority;
    // With several '@' the last one ends the userinfo, and the earlier ones then make consistsOf()
    // refuse it.
    auto at = text.rfind('@');
    if (at != std::string_view::npos) {
        authority.userinfo = text.substr(0, at);
        text.remove_prefix(at + 1);
        if (!consistsOf(*authority.userinfo, ":")) return authority;
    }
    std::string_view rest;
    if (!text.empty() && text[0] == '[') {
        auto close = text.find(']');
        // A position of 1 means empty brackets, "[]".
        if (close == std::string_view::npos || close == 1) return authority;
        authority.host = text.substr(1, close - 1);
        for (char c : authority.host)
            if (!isHexDigit(c) && c != ':' && c != '.') return authority;
        rest = text.substr(close + 1);
    } else {
        // An IPv6 address without brackets is refused through its port: "::1" gives an empty host
        // and the port ":1", which is not all digits.
        auto colon = text.find(':');
        authority.host = text.substr(0, colon);
        if (!consistsOf(authority.host, "")) return authority;
        if (colon != std::string_view::npos) rest = text.substr(colon);
    }
    if (!rest.empty()) {
        // Only a port may follow the closing bracket, so "[::1]x" is refused.
        if (rest[0] != ':') return authority;
        authority.port = rest.substr(1);
        // Five digits at most keep std::stoi from overflowing; the range check below then refuses
        // values such as 70000.
        if (authority.port.size() > 5) return authority;
        for (char c : authority.port)
            if (!isDigit(c)) return authority;
        if (!authority.port.empty() && std::stoi(std::string(authority.port)) > 65535) return authority;
    }
    authority.valid = true;
    return authority;
}

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view input) {
    // For "/a/b/../c" the output grows to "/a/b", "/../c" turns into "/c" and cuts the output back
    // to "/a", and the result is "/a/c".
    std::string output;
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../") || input == "/..") {
            // A final "/.." becomes "/", so "/a/b/.." ends as "/a/" with its slash.
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            auto slash = output.rfind('/');
            // Going up from the root removes nothing more: "/../a" gives "/a".
            output.erase(slash == std::string::npos ? 0 : slash);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            // Searching from 1 keeps a leading slash with its segment and makes each pass consume
            // at least one character.
            auto next = input.find('/', 1);
            if (next == std::string_view::npos) next = input.size();
            output += input.substr(0, next);
            input.remove_prefix(next);
        }
    }
    return output;
}

// RFC 3986 section 5.3.
std::string recompose(std::string_view scheme, std::optional<std::string_view> authority, std::string_view path,
                      std::optional<std::string_view> query, std::optional<std::string_view> fragment) {
    std::string text;
    if (!scheme.empty()) text.append(scheme).append(":");
    if (authority) text.append("//").append(*authority);
    // Without an authority a path starting with "//" would read as one: "/."
    // in front keeps the path and the host (RFC 3986 section 3.3).
    else if (path.starts_with("//")) text.append("/.");
    text.append(path);
    // Present but empty differs from absent: an empty query still writes its "?", and an empty
    // fragment its "#".
    if (query) text.append("?").append(*query);
    if (fragment) text.append("#").append(*fragment);
    return text;
}

} // namespace

std::optional<URL::Parts> URL::split(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isURLCharacter(text[i])) return std::nullopt;
        if (text[i] == '%' && (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])))
            return std::nullopt;
    }

    Parts parts;
    std::size_t i = 0;
    // A colon ends a scheme only when it comes before any '/', '?' or '#': "a/b:c" is a path. When
    // the text before the colon is no valid scheme, as in "1a:b", the whole is read as a path too.
    auto delimiter = text.find_first_of(":/?#");
    if (delimiter != std::string_view::npos && text[delimiter] == ':' && delimiter > 0 && isAlpha(text[0])) {
        auto scheme = text.substr(0, delimiter);
        if (std::all_of(scheme.begin(), scheme.end(),
                        [](char c) { return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.'; })) {
            parts.schemeEnd = delimiter;
            i = delimiter + 1;
        }
    }
    if (text.substr(i).starts_with("//")) {
        parts.hasAuthority = true;
        parts.authorityBegin = i + 2;
        // find_first_of() gives npos when nothing follows the authority, and min() turns that into
        // the end of the text.
        parts.authorityEnd = std::min(text.find_first_of("/?#", i + 2), text.size());
        if (!splitAuthority(text.substr(parts.authorityBegin, parts.authorityEnd - parts.authorityBegin)).valid)
            return std::nullopt;
        i = parts.authorityEnd;
    }
    parts.pathBegin = i;
    parts.pathEnd = std::min(text.find_first_of("?#", i), text.size());
    i = parts.pathEnd;
    // Without a query, queryBegin stays unset; that, not an empty range, is what tells a missing
    // query from an empty one.
    parts.queryEnd = i;
    if (i < text.size() && text[i] == '?') {
        parts.queryBegin = i + 1;
        parts.queryEnd = std::min(text.find('#', i), text.size());
        i = parts.queryEnd;
    }
    if (i < text.size() && text[i] == '#') {
        parts.fragmentBegin = i + 1;
        if (text.find('#', i + 1) != std::string_view::npos) return std::nullopt;
    }
    // Brackets belong only around an IP literal host.
    for (std::size_t j = 0; j < text.size(); ++j) {
        // Brackets inside the authority have already been checked by splitAuthority().
        bool inAuthority = parts.hasAuthority && j >= parts.authorityBegin && j < parts.authorityEnd;
        if ((text[j] == '[' || text[j] == ']') && !inAuthority) return std::nullopt;
    }
    return parts;
}

std::optional<URL> URL::fromString(std::string_view text) {
    auto parts = split(text);
    if (!parts) return std::nullopt;
    return URL(std::string(text), *parts);
}

std::optional<URL> URL::fromString(std::string_view text, const URL& base) {
    // An empty reference is no URL of its own but names the base document.
    auto referenceParts = text.empty() ? std::optional<Parts>(Parts{}) : split(text);
    if (!referenceParts) return std::nullopt;
    const Parts& r = *referenceParts;
    const Parts& b = base.parts_;
    std::string_view rText = text, bText = base.text_;
    auto authorityOf = [](std::string_view t, const Parts& p) -> std::optional<std::string_view> {
        if (!p.hasAuthority) return std::nullopt;
        return t.substr(p.authorityBegin, p.authorityEnd - p.authorityBegin);
    };
    auto pathOf = [](std::string_view t, const Parts& p) { return t.substr(p.pathBegin, p.pathEnd - p.pathBegin); };
    auto queryOf = [](std::string_view t, const Parts& p) -> std::optional<std::string_view> {
        if (!p.queryBegin) return std::nullopt;
        return t.substr(*p.queryBegin, p.queryEnd - *p.queryBegin);
    };
    std::optional<std::string_view> fragment;
    if (r.fragmentBegin) fragment = rText.substr(*r.fragmentBegin);

    std::string_view scheme = bText.substr(0, b.schemeEnd);
    std::optional<std::string_view> authority;
    std::string path;
    std::optional<std::string_view> query;
    // A reference with a scheme takes nothing from the base, even when the schemes are equal.
    if (r.schemeEnd > 0) {
        scheme = rText.substr(0, r.schemeEnd);
        authority = authorityOf(rText, r);
        path = removeDotSegments(pathOf(rText, r));
        query = queryOf(rText, r);
    } else if (r.hasAuthority) {
        authority = authorityOf(rText, r);
        path = removeDotSegments(pathOf(rText, r));
        query = queryOf(rText, r);
    } else {
        authority = authorityOf(bText, b);
        std::string_view referencePath = pathOf(rText, r);
        if (referencePath.empty()) {
            path = pathOf(bText, b);
            // A lone "?" counts as a query and replaces the base's with an empty one.
            query = r.queryBegin ? queryOf(rText, r) : queryOf(bText, b);
        } else {
            if (referencePath[0] == '/') {
                path = removeDotSegments(referencePath);
            } else {
                std::string_view basePath = pathOf(bText, b);
                std::string merged;
                if (b.hasAuthority && basePath.empty()) {
                    merged = "/";
                } else {
                    auto slash = basePath.rfind('/');
                    // Drops what follows the base's last slash: "/a/b" contributes "/a/". A base
                    // path without a slash contributes nothing.
                    if (slash != std::string_view::npos) merged = basePath.substr(0, slash + 1);
                }
                merged += referencePath;
                path = removeDotSegments(merged);
            }
            query = queryOf(rText, r);
        }
    }
    // Can still fail: "." against the relative base "a" leaves an empty text, which split()
    // refuses.
    return fromString(recompose(scheme, authority, path, query, fragment));
}

URL URL::fileURLWithPath(std::string_view path) {
    auto fsPath =
        path.empty() ? std::filesystem::current_path() : std::filesystem::absolute(std::filesystem::path(path));
    std::string absolute = fsPath.string();
    std::string encoded;
    for (char c : absolute) {
        if (c == '/') encoded += c;
        else encoded += percentEncode(std::string_view(&c, 1));
    }
    // An absolute POSIX path starts with '/', which leaves the authority empty, and the rest is
    // unreserved characters, slashes and well-formed escapes, so the parse succeeds.
    return *fromString("file://" + encoded);
}

std::string URL::scheme() const { return lowercased(std::string_view(text_).substr(0, parts_.schemeEnd)); }

// An IP literal comes back without its brackets; origin() puts them back.
std::string URL::host() const {
    if (!parts_.hasAuthority) return {};
    auto authority = std::string_view(text_).substr(parts_.authorityBegin, parts_.authorityEnd - parts_.authorityBegin);
    return lowercased(splitAuthority(authority).host);
}

std::optional<int> URL::port() const {
    if (!parts_.hasAuthority) return std::nullopt;
    auto authority = std::string_view(text_).substr(parts_.authorityBegin, parts_.authorityEnd - parts_.authorityBegin);
    auto port = splitAuthority(authority).port;
    if (port.empty()) return std::nullopt;
    // Cannot throw: splitAuthority() let through at most five digits.
    return std::stoi(std::string(port));
}

// A written port wins over the scheme's default; -1 means there is neither.
int URL::effectivePort() const {
    if (auto written = port()) return *written;
    std::string s = scheme();
    if (s == "http" || s == "ws") return 80;
    if (s == "https" || s == "wss") return 443;
    return -1;
}

std::optional<std::string> URL::user() const {
    if (!parts_.hasAuthority) return std::nullopt;
    auto authority = std::string_view(text_).substr(parts_.authorityBegin, parts_.authorityEnd - parts_.authorityBegin);
    auto userinfo = splitAuthority(authority).userinfo;
    if (!userinfo) return std::nullopt;
    // Without a colon find() gives npos and the whole userinfo is the user. Escapes are left
    // undecoded.
    return std::string(userinfo->substr(0, userinfo->find(':')));
}

std::optional<std::string> URL::password() const {
    if (!parts_.hasAuthority) return std::nullopt;
    auto authority = std::string_view(text_).substr(parts_.authorityBegin, parts_.authorityEnd - parts_.authorityBegin);
    auto userinfo = splitAuthority(authority).userinfo;
    if (!userinfo) return std::nullopt;
    // The first colon separates, so a password may contain more of them: "u:a:b" has the password
    // "a:b".
    auto colon = userinfo->find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    return std::string(userinfo->substr(colon + 1));
}

std::string URL::path() const { return text_.substr(parts_.pathBegin, parts_.pathEnd - parts_.pathBegin); }

std::string URL::decodedPath() const {
    // split() accepted only well-formed escapes.
    return *percentDecode(path());
}

std::optional<std::string> URL::query() const {
    if (!parts_.queryBegin) return std::nullopt;
    return text_.substr(*parts_.queryBegin, parts_.queryEnd - *parts_.queryBegin);
}

std::optional<std::string> URL::fragment() const {
    if (!parts_.fragmentBegin) return std::nullopt;
    return text_.substr(*parts_.fragmentBegin);
}

std::string URL::lastPathComponent() const {
    std::string_view p = std::string_view(text_).substr(parts_.pathBegin, parts_.pathEnd - parts_.pathBegin);
    while (!p.empty() && p.back() == '/') p.remove_suffix(1);
    auto slash = p.rfind('/');
    if (slash != std::string_view::npos) p.remove_prefix(slash + 1);
    // Decoding comes after the cut at the slash, so an escaped "%2F" stays inside its component.
    // "/a/b/" gives "b", and "/" gives an empty string.
    return *percentDecode(p);
}

URL URL::appendingPathComponent(std::string_view component) const {
    std::string text = text_.substr(0, parts_.pathEnd);
    bool emptyPath = parts_.pathEnd == parts_.pathBegin;
    // An empty path after an authority needs the slash to keep the component out of the host. An
    // empty path without an authority gets none, since that would make a relative reference
    // absolute.
    if ((emptyPath && parts_.hasAuthority) || (!emptyPath && text.back() != '/')) text += '/';
    text += percentEncode(component);
    auto url = fromString(text);
    return url ? *url : *this; // only an empty relative reference fails
}

// Replaces the query and keeps the fragment. No list removes the query, while an empty list leaves
// a bare "?".
URL URL::withQueryItems(const std::optional<std::vector<URLQueryItem>>& items) const {
    std::string text = text_.substr(0, parts_.pathEnd);
    if (items) text += "?" + encodeQueryItems(*items);
    // One before fragmentBegin is the '#', which is copied along.
    if (parts_.fragmentBegin) text += text_.substr(*parts_.fragmentBegin - 1);
    auto url = fromString(text);
    return url ? *url : *this; // only an empty relative reference fails
}

// "a=1&&b&c=" gives three items: a with "1", b without a value and c with an empty one. A '+'
// stays a plus sign.
std::vector<URLQueryItem> URL::queryItems() const {
    std::vector<URLQueryItem> items;
    auto text = query();
    if (!text) return items;
    std::string_view rest = *text;
    while (!rest.empty()) {
        auto amp = rest.find('&');
        std::string_view piece = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (piece.empty()) continue;
        // Only the first '=' separates, so "x=1=2" has the value "1=2".
        auto equals = piece.find('=');
        // Cutting at '&' and '=' cannot split an escape, and split() accepted only whole ones, so
        // decoding succeeds.
        URLQueryItem item{*percentDecode(piece.substr(0, equals)), std::nullopt};
        if (equals != std::string_view::npos) item.value = *percentDecode(piece.substr(equals + 1));
        items.push_back(std::move(item));
    }
    return items;
}

std::string URL::origin() const {
    std::string h = host();
    // Of the hosts split() accepts, only an IP literal contains a colon.
    if (h.find(':') != std::string::npos) h = "[" + h + "]";
    std::string text = scheme() + "://" + h;
    auto written = port();
    std::string s = scheme();
    bool isDefault = (s == "http" || s == "ws") ? written == 80 : (s == "https" || s == "wss") ? written == 443 : false;
    if (written && !isDefault) text += ":" + std::to_string(*written);
    return text;
}

// Works byte by byte, so a UTF-8 "é" becomes "%C3%A9". Delimiters are escaped too, which means
// whole URLs or paths must not be passed in one piece.
std::string URL::percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (isUnreserved(c)) {
            result += c;
        } else {
            // Where char is signed, a byte above 127 would be negative and index outside the
            // table.
            auto byte = static_cast<unsigned char>(c);
            result += '%';
            result += kHex[byte >> 4];
            result += kHex[byte & 0xF];
        }
    }
    return result;
}

// nullopt for a '%' without two hex digits after it. The decoded bytes are not checked further and
// may include zero bytes or invalid UTF-8.
std::optional<std::string> URL::percentDecode(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, an "A".
        result += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 2;
    }
    return result;
}

std::string URL::encodeQueryItems(const std::vector<URLQueryItem>& items) {
    std::string text;
    for (const auto& item : items) {
        // Compares addresses, not contents, so a later item equal to the first still gets its '&'.
        if (&item != &items.front()) text += '&';
        text += percentEncode(item.name);
        // An item without a value is written as "name", one with an empty value as "name=", and
        // queryItems() reads the two back as different.
        if (item.value) text += "=" + percentEncode(*item.value);
    }
    return text;
}

} // namespace net
