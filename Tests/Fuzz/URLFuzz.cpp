// libFuzzer target for URL parsing and resolution. The input is a reference,
// or "base\nreference". A parsed URL keeps its text, parses back to itself
// and gives its components without failing; a reference resolved against an
// absolute base is an absolute URL with the base's scheme and authority
// unless it names its own, and resolving the result again changes nothing
// (unless it kept the base's path with its dot segments).

#include "Platform/Network/URL.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <string>
#include <string_view>

namespace {

using fuzzing::check;
using net::URL;

bool isLowerCase(const std::string& text) {
    for (char c : text)
        if (c >= 'A' && c <= 'Z') return false;
    return true;
}

bool hasDotSegment(std::string_view path) {
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        if (segment == "." || segment == "..") return true;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return false;
}

void checkComponents(const URL& url) {
    check(URL::fromString(url.absoluteString()) == url, "the text parses back to the same URL");
    check(isLowerCase(url.scheme()) && isLowerCase(url.host()), "scheme and host lower-cased");
    if (auto port = url.port()) check(*port >= 0 && *port <= 65535, "port in range");
    url.effectivePort();
    url.user();
    url.password();
    url.decodedPath();
    url.lastPathComponent();
    url.description();
    if (url.isAbsolute()) url.origin();

    std::string tail = url.path();
    if (auto query = url.query()) tail += "?" + *query;
    if (auto fragment = url.fragment()) tail += "#" + *fragment;
    check(url.absoluteString().ends_with(tail), "path, query and fragment end the text");

    auto items = url.queryItems();
    check(url.withQueryItems(items).queryItems() == items, "query items encode and decode alike");
    check(url.appendingPathComponent("a b/c%").lastPathComponent() == "a b/c%", "an appended component comes back");
}

void checkResolution(const URL& base, std::string_view text) {
    auto reference = URL::fromString(text);
    auto resolved = URL::fromString(text, base);
    if (!reference && !text.empty()) {
        check(!resolved, "an invalid reference does not resolve");
        return;
    }
    check(resolved.has_value(), "a valid reference resolves against an absolute base");
    checkComponents(*resolved);
    check(resolved->isAbsolute(), "a resolved URL is absolute");
    bool ownScheme = reference && reference->isAbsolute();
    check(resolved->scheme() == (ownScheme ? reference->scheme() : base.scheme()), "resolved scheme");
    bool ownAuthority = ownScheme || text.starts_with("//");
    if (!ownAuthority) {
        check(resolved->host() == base.host() && resolved->port() == base.port() && resolved->user() == base.user(),
              "a reference without authority keeps the base's");
    }
    // A reference without a path keeps the base's path as it is, dot
    // segments and all; any other resolved path has none left.
    if (!hasDotSegment(resolved->path()))
        check(URL::fromString(resolved->absoluteString(), base) == resolved, "resolving again changes nothing");
}

} // namespace

ORVANE_FUZZ_TARGET(URL) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto newline = input.find('\n');
    std::string_view baseText = newline == std::string_view::npos ? "http://a/b/c/d;p?q" : input.substr(0, newline);
    std::string_view text = newline == std::string_view::npos ? input : input.substr(newline + 1);

    if (auto url = URL::fromString(text)) {
        check(url->absoluteString() == text, "a URL keeps its text");
        checkComponents(*url);
    }
    auto base = URL::fromString(baseText);
    if (base) checkComponents(*base);
    if (base && base->isAbsolute()) checkResolution(*base, text);
    return 0;
}
