/*
 * Checks, URL by URL, which addresses may carry credentials: secure schemes to a named host, or
 * plain HTTP and WebSocket to the loopback only.
 */
#include "Platform/Network/CredentialTransport.h"

#include <gtest/gtest.h>

namespace {

TEST(CredentialTransport, OnlyTLSOrLoopbackCarriesCredentials) {
    // The near misses matter most: names that merely begin with a loopback address or `localhost`,
    // addresses just outside the loopback range, and other schemes even on localhost.
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://edit.orvane.example/api", true},
        {"wss://tags.orvane.example/socket.io/", true},
        {"HTTPS://Edit.Orvane.Example/api", true},
        {"http://edit.orvane.example/api", false},
        {"ws://tags.orvane.example/", false},
        {"http://127.0.0.1:8080/api", true},
        {"ws://127.0.0.1:8080/", true},
        {"http://127.8.9.10/", true},
        {"http://LOCALHOST:80/", true},
        {"http://[::1]:8080/", true},
        {"http://[::ffff:127.0.0.1]/", true},
        {"http://127.0.0.1.example.com/", false},
        {"http://localhost.example.com/", false},
        {"http://128.0.0.1/", false},
        {"http://10.0.0.5/", false},
        {"http://[::2]/", false},
        {"http://[::ffff:10.0.0.1]/", false},
        {"ftp://localhost/", false},
        {"file:///etc/passwd", false},
        {"https:///api", false},
        {"/api/relative", false},
    };
    for (const auto& c : cases) {
        const auto url = net::URL::fromString(c.url);
        // Relative and hostless URLs parse as well, so their refusal comes from the credential
        // check and not from the parser.
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(net::mayCarryCredentials(*url), c.allowed) << c.url;
    }
}

} // namespace
