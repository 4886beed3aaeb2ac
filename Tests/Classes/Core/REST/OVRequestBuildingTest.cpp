/*
 * Checks how the manager turns paths and parameters into requests, and how it loads a list page by
 * page. The fixture gives the process a main bundle and preferred languages with known values, so
 * the headers built from them can be compared exactly. The building tests mostly look at the
 * request without sending it; one sends it and compares what arrived. The paging tests use a
 * subclass whose load() collects each callback until the one marked last, with the server's
 * replies linking the pages.
 */
#include "Classes/Core/REST/OVRequestBuilding.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Network/URLError.h"
#include "Tests/Support/TemporaryDirectory.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <optional>

using foundation::JSON;
using foundation::RunLoop;
using testsupport::Reply;

namespace {

class RequestBuilding : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory serves as the main bundle: the identifier and version written here come
        // back in the User-Agent, "com.example.host/2.1". If the write fails, the fatal assertion
        // in SetUp keeps the test body from running.
        ASSERT_TRUE(foundation::PropertyList::writeToFile(
            {{"CFBundleIdentifier", "com.example.host"}, {"CFBundleShortVersionString", "2.1"}},
            container.file("Info.plist")));
        foundation::Bundle::setMainBundlePath(container.path());
        foundation::Locale::setPreferredLanguages({"fr-CA", "fr", "en", "de", "it", "es", "nl", "pt"});
        manager = OVEditorRequestManager::create(server.baseURL());
    }
    // The languages are set for the whole process and not for this fixture, so they are cleared
    // again for the tests that follow.
    void TearDown() override { foundation::Locale::setPreferredLanguages({}); }

    testsupport::TemporaryDirectory container;
    // A path of its own inside the temporary directory, so that what is stored in the container
    // does not mix with the bundle's Info.plist.
    foundation::Container::Scope containerRoot{std::make_shared<foundation::Container>(container.file("container"))};
    testsupport::TestHTTPServer server;
    OVEditorRequestManagerPtr manager;
};

TEST_F(RequestBuilding, FixedHeadersAndTimeOut) {
    auto request = manager->GET("api/maps", nullptr);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url().absoluteString(), server.baseURL() + "api/maps");
    EXPECT_EQ(request->valueForHTTPHeaderField("User-Agent"),
              "com.example.host/2.1 Orvane/5.8.0 (iOS; gzip; like webkit)");
    EXPECT_EQ(request->valueForHTTPHeaderField("Accept-Encoding"), "gzip");
    // Eight languages were set and six are sent: the weights fall by 0.1 from 1 to 0.5, and "nl"
    // and "pt" are left out.
    EXPECT_EQ(request->valueForHTTPHeaderField("Accept-Language"),
              "fr-CA;q=1, fr;q=0.9, en;q=0.8, de;q=0.7, it;q=0.6, es;q=0.5");
    EXPECT_EQ(request->valueForHTTPHeaderField("Accept"), "application/json");
    EXPECT_EQ(request->timeoutInterval(), 15);
    // A path that is already a whole URL is taken as it stands and not joined to the base URL.
    EXPECT_EQ(manager->GET("https://cdn.example/img.png", nullptr)->url().absoluteString(),
              "https://cdn.example/img.png");
}

// A download of a floor plan or a picture may take minutes on a slow link:
// it may load for the whole resource time-out while its bytes keep coming.
// Any other request is left to the retry middleware's time for an API call.
TEST_F(RequestBuilding, DownloadsOfPicturesMayLoadForTheWholeResourceTimeOut) {
    struct Case {
        const char* method;
        OVResponseEncoding encoding;
        // Empty means the request carries no limit of its own for the whole load. The last case
        // shows that the method counts too: a PUT that expects a picture gets none.
        std::optional<double> resourceTimeout;
    };
    const Case cases[] = {
        {"GET", OVResponseEncodingImage, kDefaultResourceTimeout},
        {"GET", OVResponseEncodingPNG, kDefaultResourceTimeout},
        {"GET", OVResponseEncodingJPG, kDefaultResourceTimeout},
        {"GET", OVResponseEncodingJSON, std::nullopt},
        {"GET", OVResponseEncodingAny, std::nullopt},
        {"PUT", OVResponseEncodingImage, std::nullopt},
    };
    for (const auto& c : cases) {
        auto request = manager->requestWithOperation(c.method, "api/x", nullptr, 0, c.encoding);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->resourceTimeoutInterval(), c.resourceTimeout) << c.method << " " << c.encoding;
        EXPECT_EQ(request->timeoutInterval(), 15) << "the idle limit";
    }
}

TEST_F(RequestBuilding, QueryAndBodyEncodings) {
    JSON empty = JSON::object();
    JSON parameters = {{"q", "a b&c=d+e/f?"}, {"n", 3}};
    // An empty dictionary still leaves a bare "?" at the end of the URL, while null parameters
    // leave the URL untouched.
    EXPECT_TRUE(manager->GET("api/x", &empty)->url().absoluteString().ends_with("api/x?"));
    EXPECT_TRUE(manager->GET("api/x", nullptr)->url().absoluteString().ends_with("api/x"));
    // The keys come out sorted, n before q, because the JSON object keeps them in order whatever
    // the order they were given in. Inside a value &, =, +, / and ? are escaped as well, since the
    // first three would otherwise change how the query is read.
    EXPECT_TRUE(
        manager->GET("api/x", &parameters)->url().absoluteString().ends_with("api/x?n=3&q=a%20b%26c%3Dd%2Be%2Ff%3F"));

    // DELETE carries its parameters in the query as GET does, so it has no body and no
    // Content-Type.
    auto remove = manager->DELETE("api/x", &parameters);
    EXPECT_TRUE(remove->url().query().has_value());
    EXPECT_FALSE(remove->httpBody().has_value());
    EXPECT_FALSE(remove->valueForHTTPHeaderField("Content-Type").has_value());
    EXPECT_EQ(remove->valueForHTTPHeaderField("Accept"), "*/*");

    auto json = manager->POST("api/x", &parameters);
    EXPECT_EQ(json->httpBody()->toString(), R"({"n":3,"q":"a b&c=d+e/f?"})");
    EXPECT_EQ(json->valueForHTTPHeaderField("Content-Type"), "application/json");

    // The same text as in the query above, now sent as the body.
    auto form = manager->PUT("api/x", &parameters, OVRequestParameterEncodingFormURL);
    EXPECT_EQ(form->httpBody()->toString(), "n=3&q=a%20b%26c%3Dd%2Be%2Ff%3F");
    EXPECT_EQ(form->valueForHTTPHeaderField("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");

    auto bare = manager->POST("api/x", nullptr);
    EXPECT_FALSE(bare->httpBody().has_value());
    EXPECT_FALSE(bare->valueForHTTPHeaderField("Content-Type").has_value());
    EXPECT_FALSE(manager->PATCH("api/x", &parameters, 9)->httpBody().has_value()) << "unknown encoding: no body";
    // An unknown response encoding gives a request without an Accept header, just as an unknown
    // parameter encoding gives one without a body: the request is still made.
    EXPECT_FALSE(manager->GET("api/x", nullptr, 42)->valueForHTTPHeaderField("Accept").has_value());
    // The slash is escaped too, so a name that contains one stays a single segment of the path.
    EXPECT_EQ(OVPathSegment("floor 1/west"), "floor%201%2Fwest");
}

TEST_F(RequestBuilding, MultipartBodyIsByteExact) {
    // The caller gives only the data and the file name; the field name "image_url" and the type
    // image/png are filled in by the manager. The POST below takes both from its caller.
    auto request = manager->multipartPUT("api/users/me", foundation::Data::fromString("PNG"), "me.png");
    EXPECT_EQ(request->httpMethod(), "PUT");
    EXPECT_EQ(request->valueForHTTPHeaderField("Content-Type"), "multipart/form-data; boundary=0xKhTmLbOuNdArY");
    // Each boundary follows a line break, the first one too, so the body starts with an empty
    // line. A blank line parts the headers from the data, and two more hyphens mark the closing
    // boundary.
    EXPECT_EQ(request->httpBody()->toString(),
              "\r\n--0xKhTmLbOuNdArY\r\n"
              "Content-Disposition: form-data; name=\"image_url\"; filename=\"me.png\"\r\n"
              "Content-Type: image/png\r\n\r\n"
              "PNG\r\n--0xKhTmLbOuNdArY--\r\n");
    auto post = manager->multipartPOST("api/up", "a.jpg", "photo", "image/jpeg", foundation::Data::fromString("J"));
    EXPECT_NE(post->httpBody()->toString().find("name=\"photo\"; filename=\"a.jpg\"\r\nContent-Type: image/jpeg"),
              std::string::npos);
}

TEST_F(RequestBuilding, TheBuiltRequestArrivesAsBuilt) {
    server.reply("POST", "/api/echo", Reply{.body = "{}"});
    JSON parameters = {{"name", "Café"}};
    bool done = false;
    manager->sendRequest(
        manager->POST("api/echo", &parameters),
        [&](const OVResponseObject&, const net::URLResponsePtr&, const foundation::ErrorPtr&) { done = true; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }));
    auto seen = server.requests().back();
    EXPECT_EQ(seen.body, R"({"name":"Café"})");
    EXPECT_EQ(seen.headers.at("User-Agent"), "com.example.host/2.1 Orvane/5.8.0 (iOS; gzip; like webkit)");
    EXPECT_EQ(seen.headers.at("Content-Type"), "application/json");
}

// One callback of a paged load. The results are copied out of the pointer the callback is given,
// so that they can be read after it has returned; empty means that the pointer was null.
struct Page {
    bool last;
    std::optional<JSON> results;
    foundation::ErrorPtr error;
};

// The reader only takes the page apart: whether a "next" leads anywhere is
// nextPagePath's to say, so a "next" of any kind is handed on.
TEST(ResultsPage, TakesResultsAndNextFromADictionaryOnly) {
    struct Case {
        const char* name;
        std::optional<JSON> page;
        std::optional<JSON> results;
        std::optional<JSON> next;
    };
    const Case cases[] = {
        {"no answer", std::nullopt, std::nullopt, std::nullopt},
        {"not a dictionary", JSON::array({1, 2}), std::nullopt, std::nullopt},
        {"an empty dictionary", JSON::object(), std::nullopt, std::nullopt},
        {"the last page", JSON{{"results", {1, 2}}}, JSON::array({1, 2}), std::nullopt},
        {"empty results", JSON{{"results", JSON::array()}, {"next", "api/x?page=2"}}, JSON::array(), "api/x?page=2"},
        {"a next that is not a string", JSON{{"results", {1}}, {"next", 2}}, JSON::array({1}), 2},
        {"a next without results", JSON{{"next", "api/x?page=2"}}, std::nullopt, "api/x?page=2"},
    };
    for (const auto& c : cases) {
        const auto [results, next] = OVReadResultsPage(c.page ? &*c.page : nullptr);
        // The reader returns pointers into the page, null for a missing entry. They are turned
        // into optional values so that contents are compared and not addresses.
        EXPECT_EQ(results ? std::optional<JSON>(*results) : std::nullopt, c.results) << c.name;
        EXPECT_EQ(next ? std::optional<JSON>(*next) : std::nullopt, c.next) << c.name;
    }
}

class Paging : public RequestBuilding {
protected:
    std::vector<Page> load(const std::string& path) {
        // The callback appends to the member, and a test may load several lists one after another,
        // so each load starts from an empty record.
        pages.clear();
        bool finished = false;
        manager->loadURL(path, nullptr, [&](bool last, const JSON* results, const foundation::ErrorPtr& error) {
            pages.push_back({last, results ? std::optional<JSON>(*results) : std::nullopt, error});
            // Once true it stays true, so a callback that wrongly came after the last page could
            // not start the wait again.
            finished = finished || last;
        });
        // A list read to the bound on pages is hundreds of requests: a busy
        // machine takes far longer than the run loop's usual wait for them.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return finished; }, std::chrono::seconds(120)))
            << "the paged load never reached its last page (" << pages.size() << " pages came)";
        return pages;
    }
    std::vector<Page> pages;
};

TEST_F(Paging, FollowsNextLinksToTheLastPage) {
    // The links come in the two forms the load has to follow: a whole URL under the base URL here,
    // a path from the root on the second page. The null on the third ends the list.
    server.reply(
        "GET", "/api/locations/L1/placemarks",
        Reply{.body =
                  JSON{{"results", {1}}, {"next", server.baseURL() + "api/locations/L1/placemarks2?page=2"}}.dump()});
    server.reply("GET", "/api/locations/L1/placemarks2",
                 Reply{.body = JSON{{"results", {2}}, {"next", "/api/locations/L1/placemarks3?page=3"}}.dump()});
    server.reply("GET", "/api/locations/L1/placemarks3",
                 Reply{.body = JSON{{"results", {3}}, {"next", nullptr}}.dump()});
    auto result = load("api/locations/L1/placemarks");
    ASSERT_EQ(result.size(), 3u);
    EXPECT_FALSE(result[0].last);
    EXPECT_EQ(*result[0].results, JSON({1}));
    EXPECT_FALSE(result[1].last);
    EXPECT_TRUE(result[2].last);
    EXPECT_EQ(*result[2].results, JSON({3}));
    // The third request carries "page=3", so the query of a link is kept when the link is
    // followed.
    EXPECT_EQ(server.requests()[2].query, "page=3");
}

// A next link of the editor's own may carry a URL in its query or path: it
// is still a path under the base URL, not a URL of its own.
TEST_F(Paging, FollowsNextLinksThatCarryAURL) {
    // The base URL occurs twice in this link. Only its start may decide whether it leads to the
    // editor; the second one, inside the query, has to arrive unchanged.
    const std::string second = "api/list2?return=" + server.baseURL() + "api/list";
    server.reply("GET", "/api/list", Reply{.body = JSON{{"results", {1}}, {"next", server.baseURL() + second}}.dump()});
    server.reply("GET", "/api/list2", Reply{.body = JSON{{"results", {2}}, {"next", nullptr}}.dump()});
    auto result = load("api/list");
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[1].error, nullptr);
    EXPECT_TRUE(result[1].last);
    EXPECT_EQ(result[1].results, JSON({2}));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].query, "return=" + server.baseURL() + "api/list");
}

// A list that links back to a page it served is not read again; one that
// never ends is read no further than the bound on pages; either ends with
// an error after the pages before it.
TEST_F(Paging, AListThatLinksBackOrNeverEndsEndsWithAnError) {
    std::atomic<int> served{0};
    // The first request has no query and is sent on to page 2, which links to itself. The body
    // repeats the query, so the two answers differ and the loop has to be noticed by its link and
    // not by equal contents.
    server.on("GET", "/api/loop", [&](const testsupport::RecordedRequest& sent) {
        ++served;
        return Reply{.body = JSON{{"results", {1}}, {"next", "/api/loop?page=2"}, {"q", sent.query}}.dump()};
    });
    auto looped = load("api/loop");
    EXPECT_EQ(served.load(), 2);
    // Two pages that were served, then one more callback that brings the error alone.
    ASSERT_EQ(looped.size(), 3u);
    EXPECT_TRUE(looped.back().last);
    ASSERT_TRUE(looped.back().error);
    EXPECT_EQ(looped.back().error->code(), net::URLErrorBadServerResponse);

    served = 0;
    server.on("GET", "/api/endless", [&](const testsupport::RecordedRequest&) {
        const int number = ++served;
        JSON page = {{"results", JSON::array()}};
        // The list does end at page 1000, so a load that ignored the bound would fail on the count
        // below instead of running until the wait is over. The results stay empty so that the
        // bound on items is not reached first.
        if (number < 1000) page["next"] = "/api/endless?page=" + std::to_string(number + 1);
        return Reply{.body = page.dump()};
    });
    auto endless = load("api/endless");
    EXPECT_EQ(served.load(), static_cast<int>(OVEditorRequestManager::kPagedLoadMaximumPages));
    ASSERT_TRUE(endless.back().error);
    EXPECT_EQ(endless.back().error->code(), net::URLErrorDataLengthExceedsMaximum);
}

// A page with more items than the bound leaves: the items within it come
// with the error, and no further page is read.
TEST_F(Paging, APagePastTheItemBoundGivesThoseWithinItAndTheError) {
    const auto bound = OVEditorRequestManager::kPagedLoadMaximumItems;
    JSON items = JSON::array();
    // Each item is its own index, from 0 to bound + 9, so the last one kept has to be bound - 1:
    // the items are cut off at the end, not at the start.
    for (std::size_t item = 0; item < bound + 10; ++item) items.push_back(item);
    server.reply("GET", "/api/crowded",
                 Reply{.body = JSON{{"results", items}, {"next", "/api/crowded?page=2"}}.dump()});
    auto crowded = load("api/crowded");
    ASSERT_EQ(crowded.size(), 1u);
    EXPECT_TRUE(crowded[0].last);
    ASSERT_TRUE(crowded[0].results);
    EXPECT_EQ(crowded[0].results->size(), bound);
    EXPECT_EQ(crowded[0].results->back(), bound - 1);
    ASSERT_TRUE(crowded[0].error);
    EXPECT_EQ(crowded[0].error->code(), net::URLErrorDataLengthExceedsMaximum);
    // The page did have a next link; the single request shows that it was not followed.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(Paging, ANextLinkAwayFromTheEditorEndsWithAnError) {
    // Three ways to lead away: another host, another scheme, and a path on the right server that
    // is not under "api". In each case the page already read is delivered first, not marked as
    // last, and the error follows in a callback of its own.
    for (const std::string next : {"https://attacker.example/api/steal", "ftp://127.0.0.1/api/x", "/notapi/x"}) {
        server.reply("GET", "/api/list", Reply{.body = JSON{{"results", {1}}, {"next", next}}.dump()});
        auto result = load("api/list");
        ASSERT_EQ(result.size(), 2u) << next;
        EXPECT_FALSE(result[0].last);
        EXPECT_TRUE(result[1].last);
        ASSERT_NE(result[1].error, nullptr);
        EXPECT_EQ(result[1].error->code(), net::URLErrorBadServerResponse);
    }
}

TEST_F(Paging, SinglePagesEmptyAnswersAndFailures) {
    // Without a "next" the first page is also the last, and empty results are still a page.
    server.reply("GET", "/api/one", Reply{.body = R"({"results": []})"});
    auto one = load("api/one");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(one[0].last);

    // An answer without a body ends the load in one callback that has neither results nor an
    // error, so a caller has to be ready for both being absent.
    server.reply("GET", "/api/empty", Reply{.body = ""});
    auto empty = load("api/empty");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_FALSE(empty[0].results.has_value());
    EXPECT_EQ(empty[0].error, nullptr);

    server.reply("GET", "/api/p1", Reply{.body = JSON{{"results", {1}}, {"next", server.baseURL() + "api/p2"}}.dump()});
    server.reply("GET", "/api/p2", Reply{.status = 404, .body = R"({"detail": "gone"})"});
    auto failing = load("api/p1");
    ASSERT_EQ(failing.size(), 2u);
    // A failure on a later page does not take back the pages already delivered: the first came as
    // usual, and the last callback carries the error alone.
    EXPECT_EQ(failing[1].error->code(), 404);
    EXPECT_FALSE(failing[1].results.has_value());
}

} // namespace
