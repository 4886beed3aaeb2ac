/*
 * Checks a local search from the request value to the parameters sent, the results read and the
 * errors reported. A request goes into an OVLocalSearch, whose answer comes back through a
 * completion handler on the main run loop, so the tests turn that loop until an Outcome has
 * recorded a call. Some tests talk to a sample service that really searches a sample building; the
 * others script replies on the fixture's server to force odd answers, or to hold one back. Both
 * are reached through the shared OVEditorRequestManager, so a test that wants the sample service
 * must switch the manager before it starts a search.
 */
#include "Classes/MapScreen/Search/OVLocalSearch.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/MapScreen/Search/OVLocalSearchRequest.h"
#include "Classes/MapScreen/Search/OVSearchRequest.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Network/URLError.h"
#include "Samples/EditorService/QueryString.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Tests/Classes/MapScreen/SampleSearchPositions.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/Gate.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using foundation::JSON;
using foundation::RunLoop;
using testsupport::Reply;

namespace {

OVEditorKeyPtr venue() { return testsupport::sampleVenue(); }
// The point stored is ten times the numbers given: 3.5 and 11 become 35 and 110, which is what the
// service receives.
OVLocationPtr at(const std::string& map, double x, double y) { return testsupport::sampleLocationAt(map, x, y); }

OVLocalSearchRequestPtr nearby(const std::optional<std::string>& query, const OVLocationPtr& location) {
    return std::make_shared<OVLocalSearchRequest>(venue(), query, location);
}

// Records what a completion handler was given and how often it was called, so that a missing call
// and a repeated one can both be noticed.
struct Outcome {
    int calls = 0;
    OVPlacemarkResponsePtr response;
    foundation::ErrorPtr error;

    // The handler captures this, so the Outcome must stay where it is until the search has
    // finished or dropped the handler.
    OVLocalSearch::CompletionHandler handler() {
        return [this](const OVPlacemarkResponsePtr& r, const foundation::ErrorPtr& e) {
            ++calls;
            response = r;
            error = e;
        };
    }
    // A fatal assertion leaves only this function. The caller carries on after a timeout, so its
    // own checks have to cope with an Outcome that was never filled.
    void wait() {
        ASSERT_TRUE(RunLoop::main().runUntil([this] { return calls > 0; })) << "no answer";
    }
    // Gives an empty list when there is no response, so a failed search shows up as a mismatch of
    // names and not as a null dereference.
    std::vector<std::string> names() const {
        std::vector<std::string> names;
        if (response)
            for (const auto& placemark : response->getPlacemarks()) names.push_back(placemark->name());
        return names;
    }
};

// Runs one search to its end.
Outcome run(const OVLocalSearchRequestPtr& request) {
    auto search = std::make_shared<OVLocalSearch>(request);
    Outcome outcome;
    search->startWithCompletionHandler(outcome.handler());
    outcome.wait();
    // Waiting ends at the first call. Running what is still queued gives a second call the chance
    // to arrive, so the count of 1 below also rules out duplicates.
    RunLoop::main().runPendingTasks();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(search->isSearching());
    return outcome;
}

class LocalSearchTest : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    // Replaces the shared manager, so searches started afterwards go to the sample service and no
    // longer to the scripted server.
    void useSampleService() { OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL())); }
    // The query of the last request the sample service received.
    samples::QueryString lastQuery() { return samples::QueryString(service.server().requests().back().query); }
    // Needs at least one request to have arrived, since back() on an empty list is undefined; the
    // callers run a search first.
    std::string lastPath() { return service.server().requests().back().path; }

    samples::SampleEditorService service;
};

// MARK: - The request value

TEST(LocalSearchRequest, DefaultsEqualityAndTheLaterOfTwo) {
    // The clock moves only when told to, so timestamps can be compared exactly.
    foundation::ManualClock::Scope clock;
    auto first = std::make_shared<OVLocalSearchRequest>();
    EXPECT_EQ(first->searchType(), OVLocalSearchTypeLocal);
    EXPECT_EQ(first->limit(), 20);
    EXPECT_EQ(first->timestamp(), clock->now());
    // Equality needs a text: without one a request does not even equal itself.
    EXPECT_FALSE(first->isEqualToRequest(*first)) << "no text";
    first->setNaturalLanguageQuery("cafe");
    EXPECT_TRUE(first->isEqualToRequest(*first));
    EXPECT_EQ(first->description(), "<OVLocalSearchRequest query:cafe date:" + clock->now().description() + ">");

    clock->advance(0.5);
    auto second = nearby("cafe", nullptr);
    // The timestamp is part of equality, so half a second is enough to tell two requests for the
    // same text apart.
    EXPECT_FALSE(first->isEqualToRequest(*second)) << "the same text a moment later";
    EXPECT_EQ(first->laterRequest(second), second);
    EXPECT_EQ(second->laterRequest(first), second);
    // With equal times neither request is later, and the result then depends on which one is
    // asked.
    second->setTimestamp(first->timestamp());
    EXPECT_TRUE(first->isEqualToRequest(*second));
    EXPECT_EQ(second->laterRequest(first), second) << "the receiver when equal";

    auto location = at("floor-1", 1, 2);
    auto copied = nearby("x", location);
    // The request must hold its own copy of the location. Moving the original to (9, 9) leaves the
    // request at (10, 20), the point made from 1 and 2.
    location->setPoint({9, 9});
    EXPECT_NE(copied->location(), location);
    EXPECT_EQ(copied->location()->point(), (graphics::Point{10, 20}));
}

// MARK: - What reaches the service

TEST_F(LocalSearchTest, ParametersAsTheServiceReceivesThem) {
    useSampleService();
    // One change to the standard request and what should then reach the service: the path, the
    // full set of parameters, and how often the note about the limit is logged.
    struct Case {
        const char* name;
        std::function<void(OVLocalSearchRequest&)> change;
        std::string path;
        std::map<std::string, std::string> parameters;
        std::size_t limitNotes;
    };
    const std::map<std::string, std::string> around = {{"appid", "venue-1"},
                                                       {"q", "toilet"},
                                                       {"limit", "20"},
                                                       {"point", "35.000000,110.000000"},
                                                       {"map_id", "floor-1"}};
    // Works on a copy of the standard parameters, applying changes before removals, so the cases
    // cannot affect one another.
    auto with = [&](std::map<std::string, std::string> changes, std::vector<std::string> removed = {}) {
        auto parameters = around;
        for (auto& [name, value] : changes) parameters[name] = value;
        for (const auto& name : removed) parameters.erase(name);
        return parameters;
    };
    // The limit has three outcomes besides the normal one: 0 is left out of the query but logs the
    // note, 50 is sent unchanged with the note, and -1 is left out without it.
    const Case cases[] = {
        {"local search", [](OVLocalSearchRequest&) {}, "/api/search/local", around, 0},
        {"start search with a point", [](OVLocalSearchRequest& r) { r.setSearchType(OVLocalSearchTypeStart); },
         "/api/search/start", around, 0},
        {"start search without one",
         [](OVLocalSearchRequest& r) {
             r.setSearchType(OVLocalSearchTypeStart);
             // Without a location both point and map_id disappear, as the two are taken from it.
             r.setLocation(nullptr);
         },
         "/api/search/start", with({}, {"point", "map_id"}), 0},
        {"another type is local", [](OVLocalSearchRequest& r) { r.setSearchType(7); }, "/api/search/local", around, 0},
        {"no text", [](OVLocalSearchRequest& r) { r.setNaturalLanguageQuery(std::nullopt); }, "/api/search/local",
         with({}, {"q"}), 0},
        {"limit 0", [](OVLocalSearchRequest& r) { r.setLimit(0); }, "/api/search/local", with({}, {"limit"}), 1},
        {"limit 50", [](OVLocalSearchRequest& r) { r.setLimit(50); }, "/api/search/local", with({{"limit", "50"}}), 1},
        {"limit -1", [](OVLocalSearchRequest& r) { r.setLimit(-1); }, "/api/search/local", with({}, {"limit"}), 0},
        {"accessible", [](OVLocalSearchRequest& r) { r.setTransportType(OVDirectionsTransportTypeAccessible); },
         "/api/search/local", with({{"transport_type", "accessible"}}), 0},
        {"any way, not only accessible ones",
         [](OVLocalSearchRequest& r) { r.setTransportType(OVDirectionsTransportTypeAny); }, "/api/search/local", around,
         0},
        {"walking", [](OVLocalSearchRequest& r) { r.setTransportType(OVDirectionsTransportTypeWalking); },
         "/api/search/local", around, 0},
        {"a point in fractions",
         [](OVLocalSearchRequest& r) {
             auto location = at("floor-1", 0, 0);
             // Sets the point directly, past the helper's factor of ten, so that 12.5 and 3 must
             // arrive with six decimals.
             location->setPoint({12.5, 3});
             r.setLocation(location);
         },
         "/api/search/local", with({{"point", "12.500000,3.000000"}}), 0},
        {"text that is not a parameter", [](OVLocalSearchRequest& r) { r.setNaturalLanguageQuery("a&limit=1 b"); },
         "/api/search/local", with({{"q", "a&limit=1 b"}}), 0},
    };
    for (const auto& c : cases) {
        // A new capture for each case starts the count of notes at zero.
        testsupport::LogCapture log;
        auto request = nearby("toilet", at("floor-1", 3.5, 11));
        c.change(*request);
        const auto outcome = run(request);
        EXPECT_EQ(outcome.error, nullptr) << c.name;
        EXPECT_EQ(lastPath(), c.path) << c.name;
        // Comparing the whole map catches a surplus parameter as well as a missing one. It also
        // shows that the ampersand in the last case stays inside q and does not start a second
        // limit.
        EXPECT_EQ(lastQuery().parameters(), c.parameters) << c.name;
        EXPECT_EQ(log.countContaining("results to 20 or less for best performance."), c.limitNotes) << c.name;
        for (const auto& message : log.messages())
            if (message->message().find("best performance") != std::string::npos) {
                EXPECT_EQ(message->level(), OVLogLevelInfo);
                EXPECT_EQ(message->domain(), std::nullopt);
            }
    }
}

// MARK: - Nearby results of the sample building

TEST_F(LocalSearchTest, NearestFirstByTheWayThere) {
    useSampleService();
    // The seconds to each floor's toilets from the reception, by the way the
    // request asks for.
    auto secondsFromReception = [&](OVDirectionsTransportType transport) {
        auto request = nearby("toilet", at("floor-1", 3.5, 11));
        request->setTransportType(transport);
        const auto outcome = run(request);
        EXPECT_EQ(outcome.error, nullptr);
        std::map<std::string, double> seconds;
        // A missing response becomes an empty list, so the size check fails without dereferencing
        // null.
        const auto results = outcome.response ? outcome.response->results() : std::vector<OVPlacemarkResultPtr>();
        EXPECT_EQ(results.size(), 6u) << "three toilets on each floor of the main building";
        // The comparison is strict, so results with equal travel times still count as sorted.
        EXPECT_TRUE(std::is_sorted(results.begin(), results.end(), [](const auto& a, const auto& b) {
            return a->expectedTravelTime() < b->expectedTravelTime();
        })) << "nearest first";
        for (const auto& result : results) {
            // A missing distance counts as 0 and fails too: from the reception, each toilet must
            // have a way to it.
            EXPECT_GT(result->distanceToUser().value_or(0), 0);
            EXPECT_EQ(result->placemark()->key()->parent()->parent()->identifier(), "venue-1");
            // Later results overwrite earlier ones of the same floor. As the list runs from
            // nearest to farthest, the time kept is that of the farthest toilet on the floor.
            seconds[*result->mapKeyIdentifier()] = result->expectedTravelTime();
        }
        return seconds;
    };
    const auto walking = secondsFromReception(OVDirectionsTransportTypeWalking);
    const auto accessible = secondsFromReception(OVDirectionsTransportTypeAccessible);
    EXPECT_LT(walking.at("floor-1"), walking.at("floor-2"));
    // On the reception's own floor the accessible way is no detour, so the times must match
    // exactly.
    EXPECT_EQ(accessible.at("floor-1"), walking.at("floor-1"));
    EXPECT_GT(accessible.at("floor-2"), walking.at("floor-2") + 30) << "by the lift at the far end, not the stairs";

    // In the kitchen: what is in the same room first (by name), then the lift.
    auto kitchen = nearby(std::nullopt, at("floor-1", 35, 4));
    // Three is fewer than the building has to offer, which makes the answer stop after the lift
    // and offer a next page.
    kitchen->setLimit(3);
    const auto nearest = run(kitchen);
    EXPECT_EQ(nearest.names(), (std::vector<std::string>{"First aid", "Kitchen", "Lift"}));
    // Absent is not the same as 0 here: a result in the same room carries no distance at all.
    EXPECT_EQ(nearest.response->results().front()->distanceToUser(), std::nullopt) << "no way to go";
    EXPECT_NE(nearest.response->nextPage(), nullptr) << "the next page is offered, not followed";

    auto start = nearby("Pr", nullptr);
    start->setSearchType(OVLocalSearchTypeStart);
    // Two places share the name, and both must be kept.
    EXPECT_EQ(run(start).names(), (std::vector<std::string>{"Printer", "Printer"}));
    // Two toilet searches, the kitchen and the start search make four. A fifth would mean that the
    // next page had been fetched unasked.
    EXPECT_EQ(service.server().requestCount(), 4u);
}

// MARK: - Requests that cannot run

TEST_F(LocalSearchTest, ARequestThatCannotRunFailsThroughItsHandler) {
    // Has a point but no map, the one gap that a check for a missing location alone would not
    // catch.
    auto mapless = at("floor-1", 1, 1);
    mapless->setMapKey(nullptr);
    // An empty reason marks the request that can run; otherwise it is the exact failure text
    // expected.
    struct Case {
        OVLocalSearchRequestPtr request;
        std::string reason;
    };
    const Case cases[] = {
        {nearby("cafe", at("floor-1", 1, 1)), ""},
        {std::make_shared<OVLocalSearchRequest>(nullptr, "cafe", at("floor-1", 1, 1)),
         "You must specify a non-nil value for OVLocalSearchRequest.app"},
        {nearby("cafe", nullptr), "You must specify a non-nil value for OVLocalSearchRequest.location"},
        {nearby("cafe", mapless), "You must specify a non-nil value for OVLocalSearchRequest.location.mapKey"},
        {nullptr, "You must specify a non-nil value for OVLocalSearchRequest.app"},
    };
    // Only the first case should ever get this reply, as the others must fail before anything is
    // sent.
    server.reply("GET", "/api/search/local", Reply{.body = R"({"results": []})"});
    for (const auto& c : cases) {
        testsupport::LogCapture log;
        auto search = std::make_shared<OVLocalSearch>(c.request);
        // The complaint is already logged when the search is made, before it is started.
        EXPECT_EQ(log.countContaining("You must specify"), c.reason.empty() ? 0u : 1u);
        Outcome outcome;
        search->startWithCompletionHandler(outcome.handler());
        // The failure has to wait for the run loop, so a caller can finish its own setup before
        // the handler runs.
        EXPECT_EQ(outcome.calls, 0) << "on the main queue, not inside the call";
        outcome.wait();
        RunLoop::main().runPendingTasks();
        EXPECT_EQ(outcome.calls, 1);
        if (c.reason.empty()) {
            EXPECT_EQ(outcome.error, nullptr);
            // The usable request is done here; the checks below are for failures.
            continue;
        }
        EXPECT_EQ(outcome.response, nullptr);
        ASSERT_NE(outcome.error, nullptr) << c.reason;
        EXPECT_EQ(outcome.error->domain(), OrvaneErrorDomain);
        EXPECT_EQ(outcome.error->code(), 5001);
        EXPECT_EQ(outcome.error->localizedFailureReason(), c.reason);
        EXPECT_FALSE(search->isSearching());
    }
    EXPECT_EQ(server.requestCount(), 1u) << "only the usable request was sent";

    // Cancelled before its failure comes, a search that could not run stays
    // silent, as a cancelled request does.
    Outcome cancelled;
    const auto unusable = std::make_shared<OVLocalSearch>(nearby("cafe", nullptr));
    unusable->startWithCompletionHandler(cancelled.handler());
    // The failure is still queued at this point, since the run loop has not turned since the
    // start. Cancelling must stop it from reaching the handler.
    unusable->cancel();
    RunLoop::main().runPendingTasks();
    EXPECT_EQ(cancelled.calls, 0);

    // A start search needs no location.
    auto start = nearby("cafe", nullptr);
    start->setSearchType(OVLocalSearchTypeStart);
    // Replies are set by path, so the start search needs one of its own.
    server.reply("GET", "/api/search/start", Reply{.body = R"({"results": []})"});
    EXPECT_EQ(run(start).error, nullptr);
}

TEST_F(LocalSearchTest, BeforeTheKitIsConfiguredNothingIsSent) {
    // Without a manager even a complete request cannot be sent, and it must fail with the same
    // code as an unusable one, again through the handler.
    OVEditorRequestManager::setManager(nullptr);
    const auto outcome = run(nearby("cafe", at("floor-1", 1, 1)));
    ASSERT_NE(outcome.error, nullptr);
    EXPECT_EQ(outcome.error->code(), 5001);
    EXPECT_EQ(server.requestCount(), 0u);
}

// MARK: - Answers

// The service should answer no more than the limit (20 without one): of a
// longer answer the first are kept, with a warning, and the rest not read.
TEST_F(LocalSearchTest, OfMoreResultsThanTheLimitTheFirstAreKept) {
    // The limit asked for, the number of rows the service sends, how many of them survive, and
    // whether the log mentions it.
    struct Case {
        std::int64_t limit;
        int offered;
        std::size_t kept;
        bool warned;
    };
    // Limit 0 falls back to 20, so 20 of 25 rows are kept. Ten rows for a limit of 10 are exactly
    // enough and bring no warning.
    const Case cases[] = {
        {2, 4, 2, true},   {0, 4, 4, true},     {0, 25, 20, true},
        {20, 4, 4, false}, {10, 10, 10, false}, {kSheetSearchMaxLocalSearchResultsCount, 10000, 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit) + " of " + std::to_string(c.offered));
        // Rows are named P1, P2 and so on in the order sent, so the first and last names show
        // which part of the answer was kept.
        JSON rows = JSON::array();
        for (int id = 1; id <= c.offered; ++id)
            rows.push_back({{"id", id}, {"map_id", "floor-1"}, {"name", "P" + std::to_string(id)}, {"distance", id}});
        server.reply("GET", "/api/search/local", Reply{.body = JSON{{"results", rows}}.dump()});
        testsupport::LogCapture log;
        auto request = nearby("x", at("floor-1", 1, 1));
        request->setLimit(c.limit);
        const auto outcome = run(request);
        ASSERT_EQ(outcome.error, nullptr);
        // Has to be fatal, because front() and back() below need a list that is not empty.
        ASSERT_EQ(outcome.response->results().size(), c.kept);
        EXPECT_EQ(outcome.names().front(), "P1") << "the first in the service's order";
        EXPECT_EQ(outcome.names().back(), "P" + std::to_string(c.kept));
        EXPECT_EQ(log.countContaining("the service answered " + std::to_string(c.offered) + " results"),
                  c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(log.countContaining("the first " + std::to_string(c.kept) + " are kept"), 1u);
        }
    }
}

// Whatever goes wrong, the handler must get an error and no response, never half an answer.
TEST_F(LocalSearchTest, AMisbehavingServiceEndsTheSearchWithAnError) {
    struct Case {
        const char* name;
        Reply reply;
        // Zero means that any error will do, for the broken connections whose exact code is not
        // fixed here.
        long code;
    };
    // The code tells where an answer failed: a refusal passes on its HTTP status of 400, valid
    // JSON of the wrong shape gives 5001, and a body that is no JSON gives -1016.
    const Case cases[] = {
        {"refused", Reply{.status = 400, .body = R"({"detail": "A local search needs a point."})"}, 400},
        {"not a dictionary", Reply{.body = "[1, 2]"}, 5001},
        {"not JSON", Reply{.body = "<html>busy</html>", .contentType = "text/html"}, -1016},
        {"hung up", Reply{.dropConnection = true}, 0},
        {"truncated",
         Reply{.raw =
                   [](const std::function<bool(std::string_view)>& send) {
                       // The header promises 400 bytes but only 31 follow, so the body ends in the
                       // middle of a row.
                       send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 400\r\n\r\n"
                            R"({"results": [{"id": 1, "map_id")");
                   }},
         0},
    };
    for (const auto& c : cases) {
        server.reply("GET", "/api/search/local", c.reply);
        const auto outcome = run(nearby("x", at("floor-1", 1, 1)));
        EXPECT_EQ(outcome.response, nullptr) << c.name;
        ASSERT_NE(outcome.error, nullptr) << c.name;
        if (c.code) {
            EXPECT_EQ(outcome.error->code(), c.code) << c.name;
        }
    }
}

// An answer is parsed whole before its results are counted: one longer than
// a page may be (OVEditorRequestManager::kMaximumListPageBytes), here 25 MB,
// is refused as it arrives; one just under the bound is read.
TEST_F(LocalSearchTest, AnAnswerLongerThanAPageOfPlacesIsRefusedUnread) {
    struct Case {
        std::string what;
        int rows;
        std::size_t padding;
        bool refused;
    };
    // 250 rows of 100,000 characters make 25,000,000 bytes. 100 rows of 40,000 make 4,000,000,
    // which leaves 194,304 bytes below 4 MiB (4,194,304) for the other fields and the punctuation.
    const Case cases[] = {{"25 MB", 250, 100'000, true}, {"just under 4 MiB", 100, 40'000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JSON rows = JSON::array();
        for (int id = 1; id <= c.rows; ++id)
            rows.push_back(
                {{"id", id}, {"map_id", "floor-1"}, {"distance", id}, {"description", std::string(c.padding, 'x')}});
        server.reply("GET", "/api/search/local", Reply{.body = JSON{{"results", rows}}.dump()});
        auto request = nearby("x", at("floor-1", 1, 1));
        // The limit equals the number of rows, so trimming to the limit cannot be what shortens
        // the accepted answer.
        request->setLimit(c.rows);
        const auto outcome = run(request);
        if (!c.refused) {
            ASSERT_EQ(outcome.error, nullptr);
            EXPECT_EQ(outcome.response->results().size(), static_cast<std::size_t>(c.rows));
            continue;
        }
        EXPECT_FALSE(outcome.response) << "nothing of the answer was read";
        // A missing error counts as code 0, which fails the comparison instead of dereferencing
        // null.
        EXPECT_EQ(outcome.error ? outcome.error->code() : 0, net::URLErrorDataLengthExceedsMaximum);
    }
}

TEST_F(LocalSearchTest, ASecondStartIsRefusedAndACancelledSearchStaysSilent) {
    // While the gate is closed the reply is held back, so the first search is certain to be
    // running when the second start comes.
    auto gate = std::make_shared<testsupport::Gate>();
    server.reply("GET", "/api/search/local", Reply{.body = R"({"results": []})", .holdUntil = gate});
    auto search = std::make_shared<OVLocalSearch>(nearby("x", at("floor-1", 1, 1)));
    Outcome first, second;
    search->startWithCompletionHandler(first.handler());
    EXPECT_TRUE(search->isSearching());
    search->startWithCompletionHandler(second.handler());
    // A refused start without a handler has nobody to tell and must simply do nothing.
    search->startWithCompletionHandler(nullptr);
    // Unlike a request that cannot run, a refused start answers at once, before the call returns.
    EXPECT_EQ(second.calls, 1) << "refused inside the call";
    ASSERT_NE(second.error, nullptr);
    EXPECT_EQ(second.error->code(), 8006);
    // The request must have reached the server before the gate opens, so that the later count of 1
    // includes it.
    server.waitForRequests(1);
    gate->open();
    first.wait();
    EXPECT_EQ(first.error, nullptr);
    EXPECT_EQ(server.requestCount(), 1u) << "nothing new was started";

    auto held = std::make_shared<testsupport::Gate>();
    server.reply("GET", "/api/search/local", Reply{.body = R"({"results": []})", .holdUntil = held});
    Outcome cancelled;
    // The same search object is started again: once finished, it accepts a new start.
    search->startWithCompletionHandler(cancelled.handler());
    // The count includes the first search, so 2 means that this request has arrived and its reply
    // is being held. The cancel therefore meets a request already under way.
    server.waitForRequests(2);
    search->cancel();
    EXPECT_FALSE(search->isSearching());
    // Cancelling also lets go of the handler, and with it the pointer to the Outcome it captured.
    EXPECT_EQ(search->completionHandler(), nullptr);
    held->open();
    // Waits until the manager is idle, so a late answer has had its chance to arrive. Checking for
    // silence sooner would prove little.
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return !requestManager()->isPerformingOperations(); }, std::chrono::seconds(60)))
        << "the held request did not end";
    RunLoop::main().runPendingTasks();
    EXPECT_EQ(cancelled.calls, 0);

    // The same search again sends the same request.
    server.reply("GET", "/api/search/local", Reply{.body = R"({"results": []})"});
    Outcome again;
    search->startWithCompletionHandler(again.handler());
    again.wait();
    EXPECT_EQ(again.error, nullptr);
    const auto requests = server.requests();
    // The first and last requests must carry the same query, so neither the refused starts nor the
    // cancel may change what the search sends.
    EXPECT_EQ(requests.back().query, requests.front().query);
}

} // namespace
