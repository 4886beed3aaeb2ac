// Which responses send a task on, and where to: the loopback session tests
// follow real redirects; these cover the answers that are no redirect.

#include "Platform/Network/URLRedirectPolicy.h"

#include <gtest/gtest.h>

using namespace net;

namespace {

// isRedirect() judges the status and the Location together; target() is asked just where it said
// yes, and resolves the Location against the URL the request went to.
TEST(URLRedirectPolicyTest, OnlyARedirectStatusWithALocationSendsTheTaskOn) {
    const URL from = *URL::fromString("http://edit.orvane.example/maps/1?x=2");
    struct Case {
        int status;
        std::optional<std::string> location;
        std::optional<std::string> target; // nullopt: no redirect, or one whose response is the answer
    };
    // Against /maps/1?x=2, "three" replaces the last path segment and drops the old query,
    // "//cdn.orvane.example/a" keeps just the scheme, and "?y=3" keeps the path but swaps the
    // query. The 300, 304 and 305 rows carry a Location too, so there it is the status that rules
    // them out.
    const Case cases[] = {
        {301, "/maps/2", "http://edit.orvane.example/maps/2"},
        {302, "three", "http://edit.orvane.example/maps/three"},
        {303, "//cdn.orvane.example/a", "http://cdn.orvane.example/a"},
        {307, "https://other.example/b", "https://other.example/b"},
        {308, "?y=3", "http://edit.orvane.example/maps/1?y=3"},
        {300, "/choices", std::nullopt},
        {304, "/maps/1", std::nullopt},
        {305, "/proxy", std::nullopt},
        {200, "/maps/2", std::nullopt},
        {302, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.location.value_or("(no Location)"));
        std::map<std::string, std::string> fields;
        // The field is left out, not set to an empty string, so the last row is a 302 without any
        // Location.
        if (c.location) fields["Location"] = *c.location;
        const HTTPURLResponse response(from, c.status, fields);
        const bool redirects = URLRedirectPolicy::isRedirect(response);
        EXPECT_EQ(redirects, c.target.has_value());
        if (!redirects) continue;
        auto target = URLRedirectPolicy::target(response, from);
        ASSERT_TRUE(target);
        EXPECT_EQ(target->absoluteString(), *c.target);
    }
}

// A body leaves the protection it had only where credentials may not go.
TEST(URLRedirectPolicyTest, ABodyIsExposedOnlyWhenItWouldLeaveTLSOrThisMachine) {
    struct Case {
        const char* from;
        const char* to;
        bool withBody;
        bool exposed;
    };
    const Case cases[] = {
        {"https://edit.orvane.example/login", "http://edit.orvane.example/login", true, true},
        {"http://127.0.0.1:8080/login", "http://edit.orvane.example/login", true, true},
        {"https://edit.orvane.example/login", "http://localhost:8080/login", true, false},
        {"https://edit.orvane.example/login", "https://other.example/login", true, false},
        {"http://edit.orvane.example/login", "http://other.example/login", true, false},
        {"https://edit.orvane.example/login", "http://edit.orvane.example/login", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to + (c.withBody ? " with a body" : ""));
        URLRequest current(*URL::fromString(c.from));
        current.setHTTPMethod("POST");
        if (c.withBody) current.setHTTPBody(foundation::Data::fromString("password=secret"));
        // 307 keeps the method and the body, so the proposed request still has something that
        // could be exposed.
        const URLRequest next = URLRedirectPolicy::proposedRequest(current, *URL::fromString(c.to), 307);
        EXPECT_EQ(URLRedirectPolicy::exposesBody(current, next), c.exposed);
    }
}

} // namespace
