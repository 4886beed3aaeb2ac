/*
 * Checks the scripted HTTP server by sending it real requests through libcurl and comparing both
 * ends: what the client got back and what the server recorded. Each test builds its own server,
 * registers answers for a method and path, then requests `baseURL()` plus a path without a leading
 * slash. Tests that need a request in flight run `fetch` on another thread and call
 * `waitForRequests` first, so they depend on arrival and not on timing. A held reply ends when its
 * gate opens or the server is destroyed.
 */
#include "Tests/Support/TestHTTPServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// `code` says whether the transfer worked, `status` what the server answered. A 404 still leaves
// `code` at CURLE_OK, and `status` is 0 when no response came.
struct Fetched {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    // libcurl passes the status line and the blank line after the fields too, so both are in here,
    // without their line ends.
    std::vector<std::string> headerLines;

    // Compares the whole line exactly, so letter case and the single space after the colon count.
    bool hasHeader(const std::string& line) const {
        return std::find(headerLines.begin(), headerLines.end(), line) != headerLines.end();
    }
};

// One request with libcurl's easy interface; redirects are not followed and
// gzip bodies are inflated.
Fetched fetch(const std::string& url, const std::string& method = "GET", const std::string& body = "",
              const std::vector<std::string>& headers = {}) {
    Fetched result;
    CURL* curl = curl_easy_init();
    curl_slist* list = nullptr;
    for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Replaces only the method word. libcurl still treats the exchange as a GET, or as a POST once
    // a body is set, so a HEAD sent this way would wait for a body.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    // libcurl keeps the pointer and does not copy, so `body` must outlive the transfer. The length
    // comes from the terminating null, which would cut a body with a null byte short.
    if (!body.empty()) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // Bounds a request whose gate never opens: it fails after 20 seconds instead of blocking the
    // run.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    // The unary plus turns the lambda into a plain function pointer, which a variadic call needs.
    // Returning fewer bytes than were given would make libcurl abort the transfer.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        });
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &result.headerLines);
    curl_easy_setopt(
        curl, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
            std::string line(data, size * count);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            static_cast<std::vector<std::string>*>(out)->push_back(line);
            return size * count;
        });
    result.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    // The transfer reads the header list in place, so it is freed only after the request is done.
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return result;
}

TEST(TestHTTPServer, AnswersWithTheConfiguredReplies) {
    TestHTTPServer server;
    server.reply("GET", "/json", {.headers = {{"ETag", "\"v1\""}}, .body = R"({"a":1})"});
    server.reply("GET", "/packed", {.body = std::string(5000, 'x'), .gzip = true});
    server.reply("GET", "/moved", {.redirectTo = "/json"});
    server.reply("GET", "/gone", {.status = 410, .body = "gone", .contentType = "text/plain"});

    struct Case {
        std::string path;
        long status;
        std::string body;
        std::vector<std::string> headerLines;
    };
    // The query plays no part in finding the reply, "/json" answers twice because a plain reply is
    // not used up, and an unregistered path gets a 404.
    const std::vector<Case> cases = {
        {"json?x=1", 200, R"({"a":1})", {"Content-Type: application/json", "ETag: \"v1\""}},
        {"packed", 200, std::string(5000, 'x'), {"Content-Encoding: gzip"}},
        {"moved", 302, "", {"Location: /json"}},
        {"gone", 410, "gone", {"Content-Type: text/plain"}},
        {"json", 200, R"({"a":1})", {}},
        {"elsewhere", 404, "no handler", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Fetched fetched = fetch(server.baseURL() + c.path);
        EXPECT_EQ(fetched.code, CURLE_OK);
        EXPECT_EQ(fetched.status, c.status);
        EXPECT_EQ(fetched.body, c.body);
        for (const auto& line : c.headerLines) EXPECT_TRUE(fetched.hasHeader(line)) << line;
    }
    // Six cases make six requests: the 404 is counted too, and the redirect caused no request of
    // its own.
    EXPECT_EQ(server.requestCount(), cases.size());
}

TEST(TestHTTPServer, RecordsRequestsWithBodiesAndCaseInsensitiveHeaders) {
    TestHTTPServer server;
    // The client sends "X-Token", so `at("x-token")` would throw if names were compared by case.
    server.on("POST", "/echo", [](const RecordedRequest& request) {
        return Reply{.body = request.body + "|" + request.headers.at("x-token")};
    });

    // The second request's Transfer-Encoding field makes libcurl send the body in chunks. Getting
    // exactly 3000 characters back shows that the chunk framing was removed.
    Fetched plain = fetch(server.baseURL() + "echo?a=%20b&c", "POST", "payload", {"X-Token: secret"});
    Fetched chunked =
        fetch(server.baseURL() + "echo", "POST", std::string(3000, 'y'), {"Transfer-Encoding: chunked", "X-Token: t"});

    EXPECT_EQ(plain.body, "payload|secret");
    EXPECT_EQ(chunked.body, std::string(3000, 'y') + "|t");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/echo");
    // The query is recorded as sent: no question mark, and "%20" not decoded.
    EXPECT_EQ(requests[0].query, "a=%20b&c");
    EXPECT_EQ(requests[0].headers.at("X-TOKEN"), "secret");
    EXPECT_EQ(requests[0].body, "payload");
    EXPECT_EQ(requests[1].headers.at("Transfer-Encoding"), "chunked");
}

TEST(TestHTTPServer, ReplySequenceRepeatsItsLastReply) {
    TestHTTPServer server;
    server.replySequence("GET", "/s", {{.status = 503}, {.body = "second"}, {.body = "last"}});
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        Fetched fetched = fetch(server.baseURL() + "s");
        seen.push_back(std::to_string(fetched.status) + " " + fetched.body);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"503 ", "200 second", "200 last", "200 last"}));
}

// A sequence's replies go by the order the requests arrived in, whichever
// connection is answered first: the first, held by its gate, gets the first
// reply, and the next, on another connection, the second meanwhile.
TEST(TestHTTPServer, ReplySequenceAnswersInTheOrderRequestsArrived) {
    TestHTTPServer server;
    auto gate = std::make_shared<Gate>();
    server.replySequence("GET", "/s", {{.body = "first", .holdUntil = gate}, {.body = "second"}});
    auto first = std::async(std::launch::async, [&] { return fetch(server.baseURL() + "s"); });
    // Without this wait the request below could arrive first, take the gated reply and block until
    // its timeout.
    server.waitForRequests(1);
    EXPECT_EQ(fetch(server.baseURL() + "s").body, "second");
    gate->open();
    EXPECT_EQ(first.get().body, "first");
}

TEST(TestHTTPServer, GateHoldsConcurrentRequestsUntilItOpens) {
    TestHTTPServer server;
    auto gate = std::make_shared<Gate>();
    server.reply("GET", "/held", {.body = "done", .holdUntil = gate});

    auto first = std::async(std::launch::async, [&] { return fetch(server.baseURL() + "held"); });
    auto second = std::async(std::launch::async, [&] { return fetch(server.baseURL() + "held"); });
    // Both requests arrive while neither has been answered.
    server.waitForRequests(2);
    // A zero wait only polls the future.
    EXPECT_NE(first.wait_for(std::chrono::seconds(0)), std::future_status::ready);

    gate->open();
    EXPECT_EQ(first.get().body, "done");
    EXPECT_EQ(second.get().body, "done");
}

TEST(TestHTTPServer, DroppedConnectionGivesNoReply) {
    TestHTTPServer server;
    server.reply("GET", "/drop", {.dropConnection = true});
    // libcurl's code for a connection that closed before a single byte of response.
    EXPECT_EQ(fetch(server.baseURL() + "drop").code, CURLE_GOT_NOTHING);
    EXPECT_EQ(server.requestCount(), 1u);
}

// A server that runs for long keeps its latest requests, not every one it
// answered, and still counts them all.
TEST(TestHTTPServer, KeepsTheLatestRequestsAndCountsThemAll) {
    TestHTTPServer server;
    server.reply("GET", "/n", {.body = "ok"});
    // Three over the limit, so the requests with i=0, 1 and 2 drop out and the oldest one kept is
    // i=3.
    const std::size_t sent = TestHTTPServer::MaximumRecordedRequests + 3;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    // Discards the bodies, which libcurl would otherwise print to standard output.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    for (std::size_t i = 0; i < sent; ++i) {
        // One connection, kept alive, for all of them.
        curl_easy_setopt(curl, CURLOPT_URL, (server.baseURL() + "n?i=" + std::to_string(i)).c_str());
        ASSERT_EQ(curl_easy_perform(curl), CURLE_OK) << "request " << i;
    }
    curl_easy_cleanup(curl);

    EXPECT_EQ(server.requestCount(), sent);
    const auto recorded = server.requests();
    ASSERT_EQ(recorded.size(), TestHTTPServer::MaximumRecordedRequests);
    EXPECT_EQ(recorded.front().query, "i=3");
    EXPECT_EQ(recorded.back().query, "i=" + std::to_string(sent - 1));
}

TEST(TestHTTPServer, DestructionReleasesHeldRequests) {
    // Declared outside the block on purpose: the destructor of a `std::async` future waits for its
    // thread, so inside the block it would wait for the held request before the server could be
    // destroyed.
    std::future<Fetched> pending;
    {
        TestHTTPServer server;
        // Nothing else holds this gate, so it can never be opened.
        server.reply("GET", "/never", {.holdUntil = std::make_shared<Gate>()});
        pending = std::async(std::launch::async, [url = server.baseURL() + "never"] { return fetch(url); });
        server.waitForRequests(1);
    }
    EXPECT_NE(pending.get().code, CURLE_OK);
}

} // namespace
