#include "Platform/Network/URL.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Network/URLError.h"
#include "Platform/Network/URLRequest.h"
#include "Platform/Network/URLResponse.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>

using namespace net;

namespace {

URL url(std::string_view text) {
    auto parsed = URL::fromString(text);
    if (!parsed) throw std::invalid_argument("not a URL: " + std::string(text));
    return *parsed;
}

TEST(URL, ParsesComponents) {
    struct Case {
        std::string text, scheme, host;
        std::optional<int> port;
        std::optional<std::string> user, password;
        std::string path;
        std::optional<std::string> query, fragment;
    };
    const std::vector<Case> cases = {
        {"HTTP://Ann:pw@Example.COM:8080/a%20b/c?x=1&y#top", "http", "example.com", 8080, "Ann", "pw", "/a%20b/c",
         "x=1&y", "top"},
        {"https://[::1]:443/", "https", "::1", 443, {}, {}, "/", {}, {}},
        {"http://h?", "http", "h", {}, {}, {}, "", "", {}},
        {"http://u@h:/x#", "http", "h", {}, "u", {}, "/x", {}, ""},
        {"file:///tmp/a", "file", "", {}, {}, {}, "/tmp/a", {}, {}},
        {"mailto:a@b.c", "mailto", "", {}, {}, {}, "a@b.c", {}, {}},
        {"maps/1?x=2", "", "", {}, {}, {}, "maps/1", "x=2", {}},
        {"//Host/p", "", "host", {}, {}, {}, "/p", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        URL u = url(c.text);
        EXPECT_EQ(u.absoluteString(), c.text);
        EXPECT_EQ(u.isAbsolute(), !c.scheme.empty());
        EXPECT_EQ(u.scheme(), c.scheme);
        EXPECT_EQ(u.host(), c.host);
        EXPECT_EQ(u.port(), c.port);
        EXPECT_EQ(u.user(), c.user);
        EXPECT_EQ(u.password(), c.password);
        EXPECT_EQ(u.path(), c.path);
        EXPECT_EQ(u.query(), c.query);
        EXPECT_EQ(u.fragment(), c.fragment);
    }
}

TEST(URL, RejectsMalformedText) {
    const std::vector<std::string> cases = {
        "",
        "http://a b/",
        "http://a/\x01",
        "http://a/\xC3\xA9",
        "http://a/<x>",
        "http://a/{x}",
        "http://a/|",
        "http://a/\\",
        "http://a/^",
        "http://a/`",
        "http://a/\"",
        "http://h:8x/",
        "http://h:65536/",
        "http://[::1/",
        "http://[::1]x/",
        "http://a/%zz",
        "http://a/%4",
        "http://a/[x]",
        "http://a#b#c",
        "http://u@v@h/",
    };
    for (const auto& text : cases) EXPECT_FALSE(URL::fromString(text)) << text;
}

TEST(URL, PortsAndOrigins) {
    struct Case {
        std::string text;
        int effectivePort;
        std::string origin;
    };
    const std::vector<Case> cases = {
        {"http://A.example/x", 80, "http://a.example"},
        {"http://a:80/", 80, "http://a"},
        {"https://a:8443/x?y", 8443, "https://a:8443"},
        {"wss://a/socket", 443, "wss://a"},
        {"ftp://a/", -1, "ftp://a"},
        {"http://[::1]:8080/", 8080, "http://[::1]:8080"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(url(c.text).effectivePort(), c.effectivePort) << c.text;
        EXPECT_EQ(url(c.text).origin(), c.origin) << c.text;
    }
}

TEST(URL, ResolvesReferencesAgainstABase) {
    const URL base = url("http://a/b/c/d;p?q");
    const std::vector<std::pair<std::string, std::string>> cases = {
        // Normal examples.
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        // Abnormal examples.
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http:g"},
    };
    for (const auto& [reference, expected] : cases) {
        auto resolved = URL::fromString(reference, base);
        ASSERT_TRUE(resolved) << reference;
        EXPECT_EQ(resolved->absoluteString(), expected) << reference;
    }
    EXPECT_EQ(URL::fromString("api/maps", url("http://h"))->absoluteString(), "http://h/api/maps");
    EXPECT_FALSE(URL::fromString("a b", base));
}

// Without an authority, a resolved path that starts with "//" must not be
// read back as a host.
TEST(URL, ResolvedPathsNeverBecomeAnAuthority) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"tt.:pp", "x/..//evil.example/p", "tt.:/.//evil.example/p"},
        {"http:/a/b", "/.//evil.example/p", "http:/.//evil.example/p"},
        {"file:/dir/", "..//evil.example", "file:/.//evil.example"},
    };
    for (const auto& [base, reference, expected] : cases) {
        auto resolved = URL::fromString(reference, url(base));
        ASSERT_TRUE(resolved) << reference;
        EXPECT_EQ(resolved->absoluteString(), expected) << reference;
        EXPECT_EQ(resolved->host(), "") << reference;
        EXPECT_EQ(URL::fromString(resolved->absoluteString(), url(base)), resolved) << reference;
    }
}

TEST(URL, PercentEncodingKeepsOnlyUnreservedCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"&=+?/ \xC3\xA9", "%26%3D%2B%3F%2F%20%C3%A9"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"#%[]@:!$'()*,;\"<>", "%23%25%5B%5D%40%3A%21%24%27%28%29%2A%2C%3B%22%3C%3E"},
        {std::string("\0\x7F\xFF", 3), "%00%7F%FF"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(URL::percentEncode(plain), encoded);
        EXPECT_EQ(URL::percentDecode(encoded), plain);
    }
    EXPECT_EQ(URL::percentDecode("a+b%2fc"), "a+b/c");
    EXPECT_FALSE(URL::percentDecode("%2"));
    EXPECT_FALSE(URL::percentDecode("%g0"));
}

TEST(URL, QueryItems) {
    URL u = url("http://h/p?a=1&b=&c&&d=x%20y+z&e=%26%3D=#f");
    EXPECT_EQ(u.queryItems(),
              (std::vector<URLQueryItem>{{"a", "1"}, {"b", ""}, {"c", std::nullopt}, {"d", "x y+z"}, {"e", "&=="}}));

    const std::vector<URLQueryItem> items = {{"q", "a&b=c d"}, {"flag", std::nullopt}, {"\xC3\xA9", "+"}};
    URL replaced = u.withQueryItems(items);
    EXPECT_EQ(replaced.absoluteString(), "http://h/p?q=a%26b%3Dc%20d&flag&%C3%A9=%2B#f");
    EXPECT_EQ(replaced.queryItems(), items);
    EXPECT_EQ(u.withQueryItems(std::nullopt).absoluteString(), "http://h/p#f");
    EXPECT_TRUE(url("http://h/").queryItems().empty());
}

TEST(URL, PathComponents) {
    struct Case {
        std::string base, component, appended;
    };
    const std::vector<Case> cases = {
        {"http://h", "a b", "http://h/a%20b"},
        {"http://h/x/", "y", "http://h/x/y"},
        {"http://h/x?q#f", "a/b", "http://h/x/a%2Fb"},
        {"rel", "\xC3\xA9", "rel/%C3%A9"},
    };
    for (const auto& c : cases) EXPECT_EQ(url(c.base).appendingPathComponent(c.component).absoluteString(), c.appended);

    EXPECT_EQ(url("http://h/a/b%20c/").lastPathComponent(), "b c");
    EXPECT_EQ(url("http://h/a/x%2Fy").lastPathComponent(), "x/y");
    EXPECT_EQ(url("http://h/").lastPathComponent(), "");
    EXPECT_EQ(url("http://h/a%20b/c").decodedPath(), "/a b/c");

    URL file = URL::fileURLWithPath("/tmp/a b/\xC3\xA9.json");
    EXPECT_EQ(file.absoluteString(), "file:///tmp/a%20b/%C3%A9.json");
    EXPECT_TRUE(file.isFileURL());
    EXPECT_EQ(file.decodedPath(), "/tmp/a b/\xC3\xA9.json");
}

TEST(HTTPURLResponse, CanonicalHeaderNames) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"content-type", "Content-Type"},
        {"CONTENT-LENGTH", "Content-Length"},
        {"etag", "Etag"},
        {"x-api-KEY", "X-Api-Key"},
        {"-a--b-", "-A--B-"},
        {"", ""},
    };
    for (const auto& [name, canonical] : cases) EXPECT_EQ(HTTPURLResponse::canonicalHeaderName(name), canonical);
}

TEST(HTTPURLResponse, NormalisesHeadersAndReadsContentFields) {
    HTTPURLResponse response(url("http://h/x"), 404,
                             {{"content-type", "Application/JSON; charset=utf-8"},
                              {"CONTENT-LENGTH", "12"},
                              {"cache-control", "no-cache"},
                              {"Cache-Control", "max-age=0"}});
    EXPECT_EQ(response.statusCode(), 404);
    EXPECT_EQ(response.mimeType(), "application/json");
    EXPECT_EQ(response.expectedContentLength(), 12);
    EXPECT_EQ(response.valueForHTTPHeaderField("CONTENT-type"), "Application/JSON; charset=utf-8");
    EXPECT_EQ(response.allHeaderFields().size(), 3u);
    EXPECT_EQ(response.allHeaderFields().at("Cache-Control"), "max-age=0, no-cache");
    EXPECT_FALSE(response.valueForHTTPHeaderField("ETag"));

    HTTPURLResponse bare(url("http://h/"), 200, {{"Content-Length", "lots"}});
    EXPECT_EQ(bare.expectedContentLength(), -1);
    EXPECT_FALSE(bare.mimeType());

    EXPECT_EQ(HTTPURLResponse::localizedStringForStatusCode(404), "not found");
    EXPECT_EQ(HTTPURLResponse::localizedStringForStatusCode(500), "internal server error");
    EXPECT_EQ(HTTPURLResponse::localizedStringForStatusCode(599), "server error");
}

// The content type and length come from the fields as the response keeps
// them: fields of one name in several cases are joined, and a name is
// compared whole.
TEST(HTTPURLResponse, ContentFieldsAgreeWithTheKeptFields) {
    struct Case {
        std::map<std::string, std::string> fields;
        long long length;
        std::optional<std::string> mimeType;
    };
    const Case cases[] = {
        {{{"content-length", "5"}, {"Content-Length", "7"}}, -1, std::nullopt},
        {{{std::string("Content-Length\0x", 16), "12"}}, -1, std::nullopt},
        {{{std::string("Content-Type\0", 13), "text/html"}, {"Content-Length", "3"}}, 3, std::nullopt},
        {{{"content-type", "text/html"}, {"Content-Type", "text/plain"}}, -1, "text/plain, text/html"},
    };
    for (const auto& c : cases) {
        HTTPURLResponse response(url("http://h/"), 200, c.fields);
        EXPECT_EQ(response.expectedContentLength(), c.length);
        EXPECT_EQ(response.mimeType(), c.mimeType);
    }
}

TEST(URLRequest, HeaderFieldsIgnoreTheCaseOfNames) {
    URLRequest request(url("http://h/"));
    request.setValue("text/plain", "content-type");
    request.setValue("application/json", "Content-Type");
    request.addValue("gzip", "Accept-Encoding");
    request.addValue("br", "accept-encoding");
    request.setValue("secret", "Authorization");
    request.setValue(std::nullopt, "AUTHORIZATION");

    EXPECT_EQ(request.allHTTPHeaderFields(), (std::map<std::string, std::string>{{"Content-Type", "application/json"},
                                                                                 {"Accept-Encoding", "gzip, br"}}));
    EXPECT_EQ(request.valueForHTTPHeaderField("CONTENT-TYPE"), "application/json");
    EXPECT_FALSE(request.valueForHTTPHeaderField("Authorization"));
    EXPECT_EQ(request.httpMethod(), "GET");
}

TEST(URLError, CarriesDescriptionAndFailingURL) {
    const std::vector<std::pair<long, std::string>> cases = {
        {URLErrorCancelled, "cancelled"},
        {URLErrorTimedOut, "The request timed out."},
        {URLErrorNotConnectedToInternet, "The Internet connection appears to be offline."},
        {-4242, "unknown error"},
    };
    for (const auto& [code, description] : cases) {
        auto error = makeURLError(code, "http://h/x");
        EXPECT_EQ(error->domain(), "NSURLErrorDomain");
        EXPECT_EQ(error->code(), code);
        EXPECT_EQ(error->localizedDescription(), description);
        EXPECT_EQ(error->stringForKey(URLErrorFailingURLStringKey), "http://h/x");
    }
}

} // namespace
