/*
 * Checks the middlewares that add an Authorization header: which requests they apply to, which one
 * wins in a chain, and what they reveal about themselves. The helpers build a request from a URL
 * and pass it through each preflight in turn, then read the header back to see whether a
 * middleware applied. Host, path and scheme decide that. Token, bearer and basic middlewares
 * settle their host when they are made, so a test that swaps the service domain or the shared
 * request manager has to do it before creating them.
 */
#include "Classes/Core/Config/OVDomainConfig.h"
#include "Classes/Core/REST/OVAuthenticationMiddleware.h"
#include "Classes/Core/REST/OVBasicAuthMiddleware.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVTokenAuthMiddleware.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using Headers = OVAuthenticationMiddleware::Headers;
using std::nullopt;
using std::optional;
using std::string;

namespace {

net::URLRequest requestFor(const string& url) {
    const auto parsed = net::URL::fromString(url);
    EXPECT_TRUE(parsed) << url;
    return net::URLRequest(*parsed);
}

net::URLRequest runChain(const std::vector<OVRequestManagerMiddlewarePtr>& chain, net::URLRequest request) {
    for (const auto& middleware : chain) {
        // Each preflight consumes the request and returns the next one, so chain order is the
        // order in which headers are set. An empty result would mean cancelling the request.
        auto next = middleware->preflight()(std::move(request));
        EXPECT_TRUE(next) << "an authorization preflight never cancels";
        request = std::move(*next);
    }
    return request;
}

// None means the middleware left the request alone, while "" means it set an empty header; the
// missing-token test relies on that difference.
optional<string> authorizationAfter(const OVRequestManagerMiddlewarePtr& middleware, const string& url) {
    return runChain({middleware}, requestFor(url)).valueForHTTPHeaderField("Authorization");
}

// Token and bearer middlewares take the service domain when they are made.
using ServiceDomain = OVDomainConfig::DomainName::Scope;
std::shared_ptr<OVDomainConfig::DomainName> domainName(const string& name) {
    return std::make_shared<OVDomainConfig::DomainName>(name);
}

TEST(AuthorizationMiddleware, MatchesHostsByDomainAndPathsByWholeSegments) {
    struct Case {
        optional<string> host;
        optional<string> path;
        string url;
        bool matches;
    };
    // A host limit accepts the domain itself or a subdomain after a dot, in any letter case, so
    // "evilorvane.example" fails although its text ends in the domain. A relative URL has no host
    // and matches only when no host is required. A path limit is a run of whole, adjacent segments
    // anywhere in the path: "api/sharing" is found in /api/sharing/users but not in
    // /api/x/sharing. When both limits are given, both must hold.
    const Case cases[] = {
        {"orvane.example", nullopt, "https://orvane.example/maps", true},
        {"orvane.example", nullopt, "https://api.eu.orvane.example/maps", true},
        {"Orvane.Example", nullopt, "https://API.ORVANE.example/maps", true},
        {"orvane.example", nullopt, "https://evil-orvane.example.com/maps", false},
        {"orvane.example", nullopt, "https://orvane.example.attacker.net/maps", false},
        {"orvane.example", nullopt, "https://evilorvane.example/maps", false},
        {"orvane.example", nullopt, "/api/maps", false},
        {nullopt, nullopt, "/api/maps", true},
        {nullopt, "api", "https://any.host/v1/api/maps", true},
        {nullopt, "api", "https://any.host/api", true},
        {nullopt, "api", "https://any.host/apix/maps", false},
        {nullopt, "api", "https://any.host/rapid", false},
        {nullopt, "api", "https://any.host/", false},
        {nullopt, "api/sharing", "https://any.host/api/sharing/users", true},
        {nullopt, "api/sharing", "https://any.host/api/x/sharing", false},
        {nullopt, "api/sharing", "https://any.host/sharing/api", false},
        {nullopt, "sharing/users", "https://any.host/v1/api/sharing/users/5", true},
        {nullopt, "sharing/users", "https://any.host/v1/api/sharing/users5", false},
        {"orvane.example", "api", "https://other.example/api", false},
        {"orvane.example", "api", "https://orvane.example/maps", false},
    };
    for (const auto& c : cases) {
        const auto middleware = OVAuthenticationMiddleware::authenticationMiddlewareWithHeader("H", c.host, c.path);
        EXPECT_EQ(authorizationAfter(middleware, c.url), c.matches ? optional<string>("H") : nullopt)
            << c.host.value_or("(none)") << " " << c.path.value_or("(none)") << " " << c.url;
    }
}

// Token and Bearer stay on the service's domain, Basic on one origin (scheme,
// host and port); none of them goes over plain http but to this machine.
TEST(AuthorizationMiddleware, CredentialsStayOnTheirHostAndOffPlainHTTP) {
    enum class Kind { Token, Bearer, Basic };
    struct Case {
        Kind kind;
        string bound; // the service domain, or the Basic origin
        string url;
        bool matches;
    };
    const Case cases[] = {
        {Kind::Token, "orvane.example", "http://orvane.example/api", false},
        {Kind::Token, "orvane.example", "https://edit.orvane.example/api", true},
        {Kind::Token, "localhost", "http://localhost:8080/api", true},
        {Kind::Bearer, "orvane.example", "http://orvane.example/api", false},
        {Kind::Bearer, "orvane.example", "https://orvane.example/api", true},
        {Kind::Bearer, "orvane.example", "https://maps.orvane.example/api", true},
        {Kind::Bearer, "localhost", "http://localhost:8080/api", true},
        {Kind::Basic, "https://maps.orvane.example", "https://maps.orvane.example/api", true},
        {Kind::Basic, "https://maps.orvane.example", "https://MAPS.orvane.example:443/api", true},
        {Kind::Basic, "https://maps.orvane.example", "https://maps.orvane.example:8443/api", false},
        {Kind::Basic, "https://maps.orvane.example", "http://maps.orvane.example/api", false},
        {Kind::Basic, "http://maps.orvane.example", "http://maps.orvane.example/api", false},
        {Kind::Basic, "https://maps.orvane.example", "https://eu.maps.orvane.example/api", false},
        {Kind::Basic, "https://maps.orvane.example", "https://orvane.example/api", false},
        {Kind::Basic, "http://127.0.0.1:8080", "http://127.0.0.1:8080/api", true},
        {Kind::Basic, "http://127.0.0.1:8080", "http://127.0.0.1:8081/api", false},
        {Kind::Basic, "http://127.0.0.1:8080", "https://127.0.0.1:8080/api", false},
        {Kind::Basic, "http://[::1]:8080", "http://[::1]:8080/api", true},
        {Kind::Basic, "http://localhost", "http://localhost/api", true},
        {Kind::Basic, "http://localhost", "http://localhost:80/api", true},
        {Kind::Basic, "http://localhost", "ftp://localhost/api", false},
    };
    for (const auto& c : cases) {
        // Has to be in place before the switch, where the token kinds pick up their domain. For
        // Basic rows it is set as well but plays no part, since they pass their origin explicitly.
        const ServiceDomain domain(domainName(c.bound));
        OVRequestManagerMiddlewarePtr middleware;
        switch (c.kind) {
        case Kind::Token: middleware = OVTokenAuthMiddleware::tokenAuthMiddlewareWithToken("t", "api"); break;
        case Kind::Bearer: middleware = OVTokenAuthMiddleware::bearerTokenAuthMiddlewareWithToken("t", "api"); break;
        case Kind::Basic:
            middleware =
                OVBasicAuthMiddleware::basicAuthMiddlewareWithUsername("u", "p", *net::URL::fromString(c.bound), "api");
        }
        EXPECT_EQ(authorizationAfter(middleware, c.url).has_value(), c.matches)
            << middleware->identifier() << " for " << c.bound << " on " << c.url;
    }
}

TEST(AuthorizationMiddleware, BasicTakesTheSharedManagersOriginOrElseTheServiceDomain) {
    std::shared_ptr<OVBasicAuthMiddleware> bound;
    {
        // Lives only while bound is created, which shows that the origin is copied then and
        // outlasts the manager. From this base URL the host is kept in lower case and port 8443
        // counts, while the path /v2/ does not.
        OVEditorRequestManager::Scope client(OVEditorRequestManager::create("https://Maps.Orvane.Example:8443/v2/"));
        bound = OVBasicAuthMiddleware::basicAuthMiddlewareWithUsername("u", "p", "api");
    }
    // An empty scope makes sure no shared manager is present, so the fallback to the service
    // domain is really what gets tested.
    OVEditorRequestManager::Scope noClient;
    const auto unbound = OVBasicAuthMiddleware::basicAuthMiddlewareWithUsername("u", "p", "api");

    EXPECT_EQ(bound->host(), "maps.orvane.example");
    EXPECT_EQ(unbound->host(), OVDomainConfig::domainName());
    EXPECT_TRUE(authorizationAfter(bound, "https://maps.orvane.example:8443/v2/api/users"));
    EXPECT_FALSE(authorizationAfter(bound, "https://maps.orvane.example/v2/api/users")) << "another port";
    EXPECT_TRUE(authorizationAfter(unbound, "https://" + OVDomainConfig::domainName() + "/api/users"));
    // The service domain stands for https on its default port, so 8443 is already a different
    // origin.
    EXPECT_FALSE(authorizationAfter(unbound, "https://" + OVDomainConfig::domainName() + ":8443/api/users"));
}

TEST(AuthorizationMiddleware, FirstNonOverridingMiddlewareWinsAndBasicOverrides) {
    const auto bearer = OVTokenAuthMiddleware::bearerTokenAuthMiddlewareWithToken(
        "first", Headers{{"User-Email", "a@orvane.example"}, {"User-Type", "staff"}}, "api");
    const auto token = OVTokenAuthMiddleware::tokenAuthMiddlewareWithToken("second", "api");
    const auto basic = OVBasicAuthMiddleware::basicAuthMiddlewareWithUsername(
        "u", "p", *net::URL::fromString(string("https://") + kDomainName), "api");
    auto request = requestFor(string("https://") + kDomainName + "/api/users");
    // Set beforehand to show that the decision is made per header: User-Type is already there and
    // stays, while User-Email is missing and gets added.
    request.setValue("kept", "User-Type");

    // runChain works on a copy, so request still has no Authorization header when the later runs
    // start from it.
    const auto unforced = runChain({bearer, token}, request);
    EXPECT_EQ(unforced.valueForHTTPHeaderField("Authorization"), "Bearer first");
    EXPECT_EQ(unforced.valueForHTTPHeaderField("User-Email"), "a@orvane.example");
    EXPECT_EQ(unforced.valueForHTTPHeaderField("User-Type"), "kept");

    // Basic runs last and still replaces "Bearer first", because it overrides existing headers by
    // default. "dTpw" is the Base64 form of "u:p".
    const auto forced = runChain({bearer, token, basic}, request);
    EXPECT_EQ(forced.valueForHTTPHeaderField("Authorization"), "Basic dTpw");

    // The flag governs the additional headers too, not just Authorization: "staff" now replaces
    // "kept".
    bearer->setOverrideExisting(true);
    EXPECT_EQ(runChain({bearer}, request).valueForHTTPHeaderField("User-Type"), "staff");
}

TEST(AuthorizationMiddleware, BasicHeaderIsBase64OfUserColonPassword) {
    const auto basic = OVBasicAuthMiddleware::basicAuthMiddlewareWithUsername("Aladdin", "open sesame", nullopt);
    EXPECT_EQ(basic->authenticationHeader(), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(basic->username(), "Aladdin");
    EXPECT_EQ(basic->password(), "open sesame");
    // These defaults decide who wins in a chain: Basic replaces a header that is already set,
    // while a token only fills in a missing one.
    EXPECT_TRUE(basic->overrideExisting());
    EXPECT_FALSE(OVTokenAuthMiddleware::tokenAuthMiddlewareWithToken("t", nullopt)->overrideExisting());
}

TEST(AuthorizationMiddleware, IdentifiersAndPathsAreTheMiddlewaresOwn) {
    struct Case {
        OVRequestManagerMiddlewarePtr middleware;
        string identifier;
        optional<string> path;
    };
    // Bearer and token middlewares share one identifier because the same class makes both; they
    // differ in the header they write.
    const Case cases[] = {
        {OVAuthenticationMiddleware::authenticationMiddlewareWithHeader("H", nullopt, "a"),
         "OVAuthenticationMiddleware", "a"},
        {OVTokenAuthMiddleware::tokenAuthMiddlewareWithToken("t", nullopt), "OVTokenAuthMiddleware", nullopt},
        {OVTokenAuthMiddleware::bearerTokenAuthMiddlewareWithToken("t", "b"), "OVTokenAuthMiddleware", "b"},
        {OVBasicAuthMiddleware::basicAuthMiddlewareWithUsername("u", "p", "c"), "OVBasicAuthMiddleware", "c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.middleware->identifier(), c.identifier);
        // The outer optional says that the middleware has a path property, the inner one holds the
        // path or none for no limit. The ASSERT guards the dereference that follows.
        ASSERT_TRUE(c.middleware->path()) << c.identifier << " has the path property";
        EXPECT_EQ(*c.middleware->path(), c.path) << c.identifier;
    }
}

TEST(AuthorizationMiddleware, MissingTokenGivesAnEmptyHeaderAndMissingHeaderChangesNothing) {
    const auto missing = OVTokenAuthMiddleware::tokenAuthMiddlewareWithToken(nullopt, "api");
    EXPECT_EQ(missing->token(), "");
    // The middleware still applies: the header is present but empty, without even a scheme word in
    // front of the absent token.
    EXPECT_EQ(authorizationAfter(missing, string("https://") + kDomainName + "/api"), "");
    EXPECT_EQ(OVTokenAuthMiddleware::tokenAuthMiddlewareWithToken("", "api")->token(), "");

    const auto headerless = OVAuthenticationMiddleware::authenticationMiddlewareWithHeader(
        nullopt, Headers{{"User-Email", "a@orvane.example"}}, nullopt, nullopt);
    const auto request = requestFor("https://orvane.example/api");
    // Without a header value the additional headers are left out as well: User-Email is not added,
    // so the whole request compares equal.
    EXPECT_EQ(runChain({headerless}, request), request);
}

TEST(AuthorizationMiddleware, PreflightHoldsTheMiddlewareWeakly) {
    auto middleware = OVTokenAuthMiddleware::tokenAuthMiddlewareWithToken("t", nullopt);
    const auto preflight = middleware->preflight();
    const auto request = requestFor(string("https://") + kDomainName + "/api");
    // Shows that the function adds the header while the middleware lives, so the unchanged request
    // after the reset can only come from its release.
    EXPECT_TRUE(preflight(request)->valueForHTTPHeaderField("Authorization"));

    // Drops the only owner. A preflight that held a strong reference would keep the middleware
    // alive and go on adding the token.
    middleware.reset();
    EXPECT_EQ(preflight(request), request);
}

TEST(AuthorizationMiddleware, DescriptionShowsWhereButNeverTheSecret) {
    struct Case {
        std::shared_ptr<OVAuthenticationMiddleware> middleware;
        std::vector<string> shown;
        std::vector<string> hidden;
    };
    // For Basic the Base64 form of "u:pa55word" is listed beside the password itself, because it
    // can be turned back without any key. It is written without its padding, so it would be found
    // with or without the trailing "==".
    const Case cases[] = {
        {OVAuthenticationMiddleware::authenticationMiddlewareWithHeader("Key s3cr3t", "maps.example", "api"),
         {"OVAuthenticationMiddleware", "maps.example", "api"},
         {"s3cr3t"}},
        {OVTokenAuthMiddleware::bearerTokenAuthMiddlewareWithToken("tok3n", "sharing"),
         {"OVTokenAuthMiddleware", kDomainName, "sharing"},
         {"tok3n"}},
        {OVBasicAuthMiddleware::basicAuthMiddlewareWithUsername(
             "u", "pa55word", *net::URL::fromString("https://files.example"), "users"),
         {"OVBasicAuthMiddleware", "files.example", "users"},
         {"pa55word", "dTpwYTU1d29yZA"}},
    };
    for (const auto& c : cases) {
        const auto text = c.middleware->description();
        for (const auto& part : c.shown) EXPECT_NE(text.find(part), string::npos) << text << " lacks " << part;
        for (const auto& secret : c.hidden) EXPECT_EQ(text.find(secret), string::npos) << text;
    }
}

} // namespace
