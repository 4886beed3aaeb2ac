/*
 * Tests placemark requests from their filters to the parsed page. The first tests feed JSON
 * straight into the response and result classes and need no server; the later ones start an
 * OVPlacemarkRequest against a test HTTP server and collect what its handler hears in an Outcome.
 * A start answers through the main queue, so a test runs the main loop with wait before it looks
 * at the response or error; a second start on a busy request is the exception and is refused
 * inside the call. A finished page offers the request for the next one, until nextPage returns
 * null.
 */
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Model/OVPlacemarkRequest.h"
#include "Classes/Core/Model/OVPlacemarkResponse.h"
#include "Classes/Core/Model/OVPlacemarkResult.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Network/URLError.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/HoldUntil.h"
#include "Tests/Support/TemporaryDirectory.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using foundation::JSON;
using foundation::RunLoop;
using testsupport::Reply;

namespace {

// The default "7" is the application in most of the paths the server answers below.
OVEditorKeyPtr app(const std::string& identifier = "7") { return OVEditorKey::keyWithIdentifier(identifier); }

// A null map leaves the "map" field out altogether, which makes a row that belongs to no map.
JSON row(int id, JSON map, double distance = 0) {
    JSON json = {{"id", id}, {"name", "Place " + std::to_string(id)}, {"distance", distance}, {"time", 90.5}};
    if (!map.is_null()) json["map"] = map;
    return json;
}

// MARK: - Filters, pages and rows

TEST(PlacemarkQueryFilter, NeedsAFieldAndAValue) {
    struct Case {
        std::optional<std::string> field, value;
        bool valid;
    };
    // An empty value is allowed, as in "type" with "", but an empty field is not. The value is
    // dereferenced only for valid cases, which both have one.
    for (const auto& c : {Case{"type", "cafe", true}, Case{"type", "", true}, Case{"", "cafe", false},
                          Case{std::nullopt, "cafe", false}, Case{"type", std::nullopt, false}}) {
        if (c.valid) {
            EXPECT_EQ(OVQueryFilter::filterWithField(c.field, c.value)->value(), *c.value);
            continue;
        }
        try {
            OVQueryFilter::filterWithField(c.field, c.value);
            ADD_FAILURE() << c.field.value_or("(none)");
        } catch (const foundation::Exception& e) {
            EXPECT_EQ(e.name(), foundation::InvalidArgumentException);
            EXPECT_EQ(e.reason(), "OVQueryFilter requires a valid field and value");
        }
    }

    // filter() is a view of the first entry in the list. setFilter replaces the whole list, so "a"
    // and "b" give way to "c" alone, and a null filter empties it.
    OVPlacemarkRequest request;
    request.filters().push_back(OVQueryFilter::filterWithField("a", "1"));
    request.filters().push_back(OVQueryFilter::filterWithField("b", "2"));
    EXPECT_EQ(request.filter()->field(), "a");
    request.setFilter(OVQueryFilter::filterWithField("c", "3"));
    ASSERT_EQ(request.filters().size(), 1u);
    EXPECT_EQ(request.filter()->field(), "c");
    request.setFilter(nullptr);
    EXPECT_TRUE(request.filters().empty());
    EXPECT_EQ(request.filter(), nullptr);
}

TEST(PlacemarkPage, RowsAndNextPage) {
    // Of these four entries, row 2 has no map and the last is not an object, so rows 1 and 3
    // remain, in their order.
    const JSON json = {{"results", {row(1, "12", 12.5), row(2, nullptr), row(3, 13), "not a row"}},
                       {"next", "https://editor.example/api/locations/7/placemarks?page=2"}};
    auto page = OVPlacemarkResponse::placemarkResponseWithJSON(json, app());
    ASSERT_EQ(page->results().size(), 2u) << "rows without a map are dropped";
    auto first = page->results()[0];
    // The placemark's key is built from three levels: placemark 1 in map 12 of application 7, the
    // last taken from the key passed in beside the JSON.
    EXPECT_TRUE(
        first->placemark()->key()->isEqualToKey(OVEditorKey::keyForPlacemark("1", OVEditorKey::keyForMap("12", "7"))));
    EXPECT_EQ(first->distance(), 12.5);
    EXPECT_EQ(first->distanceToUser(), 12.5);
    EXPECT_EQ(first->expectedTravelTime(), 90.5);
    EXPECT_EQ(page->results()[1]->mapKeyIdentifier(), "13") << "a number names a map too";
    EXPECT_EQ(page->getPlacemarks().size(), 2u);
    // Compared as pointers: the list hands out the results' own placemark objects, so a change to
    // one shows in the other.
    EXPECT_EQ(page->getPlacemarks()[1], page->results()[1]->placemark());

    auto next = page->nextPage();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->app()->isEqualToKey(app()));
    EXPECT_EQ(next->pageURL()->absoluteString(), "https://editor.example/api/locations/7/placemarks?page=2");
    // The next request holds just the application and the link. Filters and map are not copied
    // over, because the link already carries them in its query.
    EXPECT_FALSE(next->identifier() || next->mapKey() || !next->filters().empty() || next->isSearching());

    // An empty string, null or a value that is not a string ends the paging without an error.
    for (const JSON& last : {JSON(""), JSON(nullptr), JSON(3)})
        EXPECT_EQ(OVPlacemarkResponse::placemarkResponseWithJSON({{"results", JSON::array()}, {"next", last}}, app())
                      ->nextPage(),
                  nullptr)
            << last;
}

TEST(PlacemarkPage, OnePlacemarkAnswers) {
    // An object without "results" is taken as a single placemark, the form in which a request with
    // an identifier is answered. Its map may be named by "map_id" instead of "map".
    auto one = OVPlacemarkResponse::placemarkResponseWithJSON(JSON{{"id", 99}, {"map_id", "12"}}, app());
    ASSERT_EQ(one->results().size(), 1u);
    EXPECT_EQ(one->results()[0]->key()->identifier(), "99");
    EXPECT_EQ(one->results()[0]->distanceToUser(), std::nullopt) << "a distance of 0 is none";
    EXPECT_EQ(one->nextPage(), nullptr);

    // A single placemark without a map is dropped like such a row in a list; the response still
    // exists and is empty.
    auto mapless = OVPlacemarkResponse::placemarkResponseWithJSON(JSON{{"id", 99}, {"map", nullptr}}, app());
    EXPECT_TRUE(mapless->results().empty());
    EXPECT_TRUE(mapless->getPlacemarks().empty());
}

TEST(PlacemarkPage, ResultsShowTheirPlacemark) {
    auto result = OVPlacemarkResult::resultWithJSON(
        {{"id", 5}, {"map", "12"}, {"name", "Gate A"}, {"type", "gate"}, {"x", 3}, {"y", 4}, {"color", "00FF00"}},
        app());
    auto placemark = result->placemark();
    // Set after the result was made, yet mapName and searchSubText below return it: the result
    // reads from its placemark instead of keeping a copy.
    placemark->setMapName("Level 2");
    EXPECT_EQ(result->key(), placemark->key());
    EXPECT_EQ(result->searchTitleText(), "Gate A");
    EXPECT_EQ(result->searchIconFillColor(), graphics::Color::green());
    EXPECT_EQ(result->searchIconTintColor(), graphics::Color::white());
    EXPECT_EQ(result->mapKeyIdentifier(), "12");
    EXPECT_EQ(result->mapName(), "Level 2");
    EXPECT_EQ(result->mapGroupName(), std::nullopt);
    EXPECT_EQ(result->searchSubText(), "Level 2");
    EXPECT_EQ(result->searchUniqueIdentifier(), "") << "placemarks offer none";
    EXPECT_EQ(result->mapPoint(), (graphics::Point{3, 4}));
    EXPECT_EQ(result->description(), "OVPlacemarkResult: " + placemark->description());

    // Equality goes by key: the differing distance and missing name do not matter, and equal
    // results must hash alike. Another id makes another key.
    auto sameKey = OVPlacemarkResult::resultWithJSON({{"id", 5}, {"map", "12"}, {"distance", 3}}, app());
    auto otherKey = OVPlacemarkResult::resultWithJSON({{"id", 6}, {"map", "12"}}, app());
    EXPECT_TRUE(result->isEqual(*sameKey));
    EXPECT_EQ(result->hash(), sameKey->hash());
    EXPECT_FALSE(result->isEqual(*otherKey));
    EXPECT_FALSE(result->isEqual(*placemark)) << "a result is not its placemark";
}

// MARK: - Requests against the editor service

struct Outcome {
    int calls = 0;
    std::shared_ptr<OVPlacemarkResponse> response;
    foundation::ErrorPtr error;

    // The handler keeps a pointer to this Outcome, which therefore has to outlive the request's
    // last call. Calls are counted so that a repeated answer shows up.
    OVPlacemarkRequest::CompletionHandler handler() {
        return [this](const std::shared_ptr<OVPlacemarkResponse>& r, const foundation::ErrorPtr& e) {
            ++calls;
            response = r;
            error = e;
        };
    }
    // Returns once a call has been counted, including one made before the wait began.
    void wait() {
        ASSERT_TRUE(RunLoop::main().runUntil([this] { return calls > 0; }));
    }
};

class PlacemarkRequests : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    // The rows as a list: a JSON built from a braced list of one row is that
    // row itself with some compilers, not a list of it.
    static std::string page(std::vector<JSON> rows, JSON next = nullptr) {
        // With the default null for next, the page is the last one.
        return JSON{{"results", JSON(std::move(rows))}, {"next", std::move(next)}}.dump();
    }
};

TEST_F(PlacemarkRequests, PathsAndParametersAreEncoded) {
    struct Case {
        std::string app;
        std::optional<std::string> identifier;
        std::optional<std::string> map;
        std::vector<std::pair<std::string, std::string>> filters;
        std::string path, query;
    };
    // A later parameter replaces an earlier one of the same name: "bar" wins over "cafe", and a
    // "map" filter of 99 wins over the map key 12. A request with an identifier sends no query at
    // all, so its map and filters go unused. Reserved characters are escaped in values as well as
    // in path segments: "a&b=c d" becomes a%26b%3Dc%20d and stays one parameter.
    const Case cases[] = {
        {"7",
         std::nullopt,
         "12",
         {{"type", "cafe"}, {"type", "bar"}},
         "/api/locations/7/placemarks",
         "map=12&type=bar"},
        {"7", std::nullopt, "12", {{"map", "99"}}, "/api/locations/7/placemarks", "map=99"},
        {"7", std::nullopt, std::nullopt, {{"q", "a&b=c d"}}, "/api/locations/7/placemarks", "q=a%26b%3Dc%20d"},
        {"7", "99", "12", {{"type", "bar"}}, "/api/locations/7/placemarks/99", ""},
        {"a/b", "x y/../z", std::nullopt, {}, "/api/locations/a%2Fb/placemarks/x%20y%2F..%2Fz", ""},
    };
    for (const auto& c : cases) {
        server.reply("GET", c.path, Reply{.body = page(JSON::array())});
        auto request = std::make_shared<OVPlacemarkRequest>(app(c.app), c.identifier,
                                                            c.map ? OVEditorKey::keyForMap(*c.map, c.app) : nullptr);
        for (const auto& [field, value] : c.filters)
            request->filters().push_back(OVQueryFilter::filterWithField(field, value));
        Outcome outcome;
        request->startWithCompletionHandler(outcome.handler());
        // The request counts as searching from the moment start returns, before any answer can
        // have been handled on this thread.
        EXPECT_TRUE(request->isSearching());
        outcome.wait();
        EXPECT_EQ(outcome.error, nullptr) << c.path;
        EXPECT_FALSE(request->isSearching());
        EXPECT_EQ(server.requests().back().path, c.path);
        EXPECT_EQ(server.requests().back().query, c.query) << c.path;
    }
}

TEST_F(PlacemarkRequests, PagesUntilTheLastOne) {
    // The reply depends on the query: exactly "map=12" gets two rows and an absolute link to page
    // 2, anything else gets the last row and an empty link.
    server.on("GET", "/api/locations/7/placemarks", [this](const testsupport::RecordedRequest& request) {
        if (request.query == "map=12")
            return Reply{.body = page({row(1, "12"), row(2, "12")},
                                      server.baseURL() + "api/locations/7/placemarks?map=12&page=2")};
        return Reply{.body = page({row(3, "12")}, "")};
    });
    std::vector<OVPlacemarkPtr> placemarks;
    auto request = std::make_shared<OVPlacemarkRequest>(app(), std::nullopt, OVEditorKey::keyForMap("12", "7"));
    int pages = 0;
    // Each page needs its own request object, taken from the response before it. The loop ends
    // when nextPage returns null: two rows, then one, make three placemarks in two pages.
    while (request) {
        Outcome outcome;
        request->startWithCompletionHandler(outcome.handler());
        outcome.wait();
        ASSERT_EQ(outcome.error, nullptr);
        auto more = outcome.response->getPlacemarks();
        placemarks.insert(placemarks.end(), more.begin(), more.end());
        request = outcome.response->nextPage();
        ++pages;
    }
    EXPECT_EQ(pages, 2);
    ASSERT_EQ(placemarks.size(), 3u);
    EXPECT_EQ(placemarks[2]->key()->identifier(), "3");
    EXPECT_EQ(server.requests().back().query, "map=12&page=2") << "the link carries the parameters";
}

TEST_F(PlacemarkRequests, NextLinksLeadOnlyToTheEditorService) {
    // The links differ from the editor service in scheme, host or port; the last one stays on its
    // server but leaves the "api/" path, and is refused as well.
    const std::string foreign[] = {
        "https://elsewhere.example/api/locations/7/placemarks?page=2",
        "http://127.0.0.1:1/api/locations/7/placemarks?page=2",
        // Another host name on the editor's scheme and port.
        "http://localhost:" + std::to_string(server.port()) + "/api/locations/7/placemarks?page=2",
        server.baseURL() + "files/placemarks?page=2",
    };
    for (const auto& link : foreign) {
        auto request =
            OVPlacemarkResponse::placemarkResponseWithJSON({{"results", JSON::array()}, {"next", link}}, app())
                ->nextPage();
        // The link is not judged while the page is parsed: nextPage still returns a request, and
        // the refusal comes when that is started.
        ASSERT_NE(request, nullptr);
        Outcome outcome;
        request->startWithCompletionHandler(outcome.handler());
        // A refused link leaves the request idle straight away, although its error is waited for
        // below.
        EXPECT_FALSE(request->isSearching());
        outcome.wait();
        ASSERT_NE(outcome.error, nullptr);
        EXPECT_EQ(outcome.error->code(), net::URLErrorBadServerResponse) << link;
        EXPECT_EQ(outcome.response, nullptr);
    }
    // Shows that the links are refused before anything is sent, not after a bad answer.
    EXPECT_EQ(server.requestCount(), 0u);
}

// A page is parsed whole before its rows are counted: one longer than a
// page of placemarks may be (OVEditorRequestManager::kMaximumListPageBytes),
// of 25 MB or 5 MB here, is refused as it arrives, as a first page and as a
// linked one; a page just under the bound is read.
TEST_F(PlacemarkRequests, APageLongerThanAPageOfPlacemarksIsRefusedUnread) {
    struct Case {
        std::string what;
        bool linked;
        std::size_t rows;
        std::size_t padding;
        bool refused;
    };
    // The padding sets the size: 250 rows of 100,000 bytes make 25 MB and 50 make 5 MB, both over
    // the bound. 100 rows of 40,000 make 4,000,000 bytes, and the other fields add too little to
    // reach the 4,194,304 of 4 MiB. Longer rows would push that last case over.
    const Case cases[] = {
        {"a first page of 25 MB", false, 250, 100'000, true},
        {"a linked page of 5 MB", true, 50, 100'000, true},
        {"a first page just under 4 MiB", false, 100, 40'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<JSON> rows;
        for (std::size_t id = 1; id <= c.rows; ++id) {
            JSON placemark = row(static_cast<int>(id), "12");
            placemark["description"] = std::string(c.padding, 'x');
            rows.push_back(std::move(placemark));
        }
        server.reply("GET", "/api/locations/7/placemarks", Reply{.body = page(std::move(rows))});
        auto request = std::make_shared<OVPlacemarkRequest>(app(), std::nullopt, OVEditorKey::keyForMap("12", "7"));
        // A page URL takes the place of the address built from application and map, so the same
        // bound is checked on the path that next links take.
        if (c.linked) request->setPageURL(net::URL::fromString(server.baseURL() + "api/locations/7/placemarks?page=2"));
        Outcome outcome;
        request->startWithCompletionHandler(outcome.handler());
        outcome.wait();
        if (!c.refused) {
            ASSERT_EQ(outcome.error, nullptr);
            EXPECT_EQ(outcome.response->getPlacemarks().size(), c.rows);
            continue;
        }
        EXPECT_FALSE(outcome.response) << "nothing of the page was read";
        // A missing error counts as code 0, so the check fails instead of dereferencing null.
        EXPECT_EQ(outcome.error ? outcome.error->code() : 0, net::URLErrorDataLengthExceedsMaximum);
    }
}

TEST_F(PlacemarkRequests, FailuresReachTheHandler) {
    server.reply("GET", "/api/locations/7/placemarks", Reply{.status = 404, .body = R"({"detail": "Not found."})"});
    // Valid JSON, but an array where an object is expected. It arrives with a successful status,
    // so the failure has to come from reading the body: it is reported as 5001, while an HTTP
    // error keeps its status, 404, as the code.
    server.reply("GET", "/api/locations/7/placemarks/1", Reply{.body = "[1, 2]"});
    struct Case {
        std::optional<std::string> identifier;
        const char* domain;
        long code;
    };
    for (const auto& c : {Case{std::nullopt, OrvaneErrorDomain, 404}, Case{"1", OrvaneErrorDomain, 5001}}) {
        auto request = std::make_shared<OVPlacemarkRequest>(app(), c.identifier, nullptr);
        Outcome outcome;
        request->startWithCompletionHandler(outcome.handler());
        outcome.wait();
        EXPECT_EQ(outcome.response, nullptr);
        ASSERT_NE(outcome.error, nullptr);
        EXPECT_EQ(outcome.error->domain(), c.domain);
        EXPECT_EQ(outcome.error->code(), c.code);
    }
}

TEST_F(PlacemarkRequests, ASecondStartIsRefusedAtOnce) {
    // The gate holds back the first answer, so the request is certain to be busy when it is
    // started again.
    auto gate = std::make_shared<testsupport::Gate>();
    server.reply("GET", "/api/locations/7/placemarks", Reply{.body = page({row(1, "12")}), .holdUntil = gate});
    auto request = std::make_shared<OVPlacemarkRequest>(app(), std::nullopt, nullptr);
    Outcome first, second;
    request->startWithCompletionHandler(first.handler());
    request->startWithCompletionHandler(second.handler());
    EXPECT_EQ(second.calls, 1) << "refused inside the call";
    EXPECT_EQ(second.response, nullptr);
    ASSERT_NE(second.error, nullptr);
    EXPECT_EQ(second.error->code(), 8006);
    EXPECT_TRUE(request->isSearching()) << "the first request goes on";
    // Opened only after the checks on the second start; from here the first request can finish.
    gate->open();
    first.wait();
    EXPECT_EQ(first.error, nullptr);
    EXPECT_EQ(first.response->results().size(), 1u);
    // Checked again after the first answer, which must go to the first handler alone.
    EXPECT_EQ(second.calls, 1);
}

TEST_F(PlacemarkRequests, ACancelledStartNeverReachesALaterOne) {
    auto gate = std::make_shared<testsupport::Gate>();
    // The first start is answered at once and the second is held, so until the gate opens any
    // completion that runs belongs to the cancelled start. The ids 1 and 2 tell the answers apart.
    server.replySequence("GET", "/api/locations/7/placemarks",
                         {Reply{.body = page({row(1, "12")})}, Reply{.body = page({row(2, "12")}), .holdUntil = gate}});
    auto request = std::make_shared<OVPlacemarkRequest>(app(), std::nullopt, nullptr);
    // Empties the main queue first, so that a pending task seen later is this request's completion
    // and not a leftover.
    RunLoop::main().runPendingTasks();

    Outcome cancelled;
    request->startWithCompletionHandler(cancelled.handler());
    // Taken while the first start is still current, because the completion added below has to
    // belong to that operation and not to the restarted one.
    auto firstOperation = request->requestOperation();
    ASSERT_NE(firstOperation, nullptr);
    // Runs right after the request's own completion of that operation.
    bool lateCompletionRan = false;
    firstOperation->addCompletion(
        [&](const OVResponseObject&, const net::URLResponsePtr&, const foundation::ErrorPtr& error) {
            lateCompletionRan = true;
            // The operation ends with 8005 even though its answer had already arrived before the
            // cancel.
            EXPECT_EQ(error ? error->code() : 0, 8005);
        });
    // The answer is in and its completion waits on the main queue: the
    // cancel comes too late to stop it.
    ASSERT_TRUE(testsupport::holdUntil([] { return RunLoop::main().pendingTaskCount() > 0; }));
    request->cancel();
    EXPECT_FALSE(request->isSearching()) << "at once";

    Outcome restarted;
    request->startWithCompletionHandler(restarted.handler());
    // Once this flag is set, the request's own completion for the cancelled operation has run too,
    // so the zero counts below mean it was ignored, not that it is still to come.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return lateCompletionRan; }));
    EXPECT_EQ(cancelled.calls, 0);
    EXPECT_EQ(restarted.calls, 0) << "the cancelled start's completion is not the new start's";
    EXPECT_TRUE(request->isSearching()) << "and does not end it";

    gate->open();
    restarted.wait();
    EXPECT_EQ(restarted.error, nullptr);
    // Id 2 comes from the second reply, so the restarted request got its own answer and not the
    // cancelled one's.
    EXPECT_EQ(restarted.response->getPlacemarks().at(0)->key()->identifier(), "2");
    EXPECT_EQ(cancelled.calls, 0);
}

TEST_F(PlacemarkRequests, MisuseAndMissingConfiguration) {
    OVPlacemarkRequest appless;
    try {
        // A missing application is a programming error and is thrown from the call itself. The
        // empty handler does no harm here, since the exception comes before any use of it.
        appless.startWithCompletionHandler({});
        ADD_FAILURE() << "no exception";
    } catch (const foundation::Exception& e) {
        EXPECT_EQ(e.reason(), "You must specify a non-nil value for OVPlacemarkRequest.app");
    }

    // With no shared manager there is nothing to send through. Unlike the missing application,
    // this is reported to the handler, as 5001, and the request does not count as searching
    // meanwhile.
    OVEditorRequestManager::setManager(nullptr);
    auto request = std::make_shared<OVPlacemarkRequest>(app(), std::nullopt, nullptr);
    Outcome outcome;
    request->startWithCompletionHandler(outcome.handler());
    EXPECT_FALSE(request->isSearching());
    EXPECT_EQ(outcome.calls, 0) << "on the main queue, not inside the call";
    outcome.wait();
    ASSERT_NE(outcome.error, nullptr);
    EXPECT_EQ(outcome.error->domain(), OrvaneErrorDomain);
    EXPECT_EQ(outcome.error->code(), 5001);
    EXPECT_EQ(outcome.response, nullptr);
}

} // namespace
