// The search sheet's coordinator against the sample location's editor
// service (requests checked on the server's side) and against a scripted
// service for failures and paging.

#include "Classes/MapScreen/SearchSheet/OVDSheetSearchCoordinator.h"

#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVMiddlewareChecks.h"
#include "Classes/Live/OVTag.h"
#include "Classes/MapScreen/Search/OVDSearchFactory.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Network/URLError.h"
#include "Samples/EditorService/QueryString.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Tests/Classes/MapScreen/SampleSearchPositions.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

using foundation::RunLoop;
using testsupport::Reply;

namespace {

OVEditorKeyPtr venue() { return testsupport::sampleVenue(); }
OVLocationPtr at(const std::string& map, double x, double y) { return testsupport::sampleLocationAt(map, x, y); }

std::string titleOf(const OVDSearchResultDisplayablePtr& result) { return result->searchTitleText(); }

// Everything the coordinator told its delegates, in order.
struct Recorder : OVDSearchCoordinatorResultsDelegate, OVDSearchCoordinatorMetadataDelegate {
    void coordinatorDidStartForQuery(OVDSheetSearchCoordinator&, const std::string& query) override {
        events.push_back("start " + query);
    }
    void coordinatorDidFinishWithResults(OVDSheetSearchCoordinator&,
                                         const OVDSheetSearchCombinedResultsPtr& results) override {
        events.push_back("finish " + results->query());
        finished.push_back(results);
    }
    void coordinatorDidFinishPopulatingMaps(OVDSheetSearchCoordinator&, const OVMapsByKey* maps,
                                            const foundation::ErrorPtr& error) override {
        events.push_back("maps");
        mapReports.push_back({maps ? std::optional(*maps) : std::nullopt, error});
    }

    std::vector<std::string> events;
    std::vector<OVDSheetSearchCombinedResultsPtr> finished;
    struct MapReport {
        std::optional<OVMapsByKey> maps;
        foundation::ErrorPtr error;
    };
    std::vector<MapReport> mapReports;
};

// Starts `fetcher`'s map list and waits (up to 60 s) for its report.
std::shared_ptr<Recorder> fetchMaps(OVDSheetSearchCoordinator& fetcher) {
    auto seen = std::make_shared<Recorder>();
    fetcher.setMetadataDelegate(seen);
    fetcher.startFetchingMapsByKey();
    RunLoop::main().runUntil([&] { return !seen->mapReports.empty(); }, std::chrono::seconds(60));
    return seen;
}

class SearchCoordinator : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    SearchCoordinator() {
        coordinator->setResultsDelegate(recorder);
        coordinator->setMetadataDelegate(recorder);
    }
    void useSampleService() { OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL())); }
    // Runs the query and waits for its finish report and completion.
    void search(const std::string& query, const OVLocationPtr& location) {
        int completions = 0;
        const auto finishedBefore = recorder->finished.size();
        coordinator->searchFor(query, location, [&] { ++completions; });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return completions > 0; })) << "no finish for " << query;
        RunLoop::main().runPendingTasks();
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(recorder->finished.size(), finishedBefore + 1);
    }
    std::vector<testsupport::RecordedRequest> requestsTo(const std::string& path) {
        std::vector<testsupport::RecordedRequest> found;
        for (const auto& request : service.server().requests())
            if (request.path == path) found.push_back(request);
        return found;
    }

    samples::SampleEditorService service;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    OVDSheetSearchCoordinatorPtr coordinator = std::make_shared<OVDSheetSearchCoordinator>(venue());
};

// Blank text sends nothing, tells nobody and drops the completion.
TEST_F(SearchCoordinator, BlankTextSearchesNothing) {
    useSampleService();
    for (const std::string text : {"", "   ", " \n\t "}) {
        testsupport::LogCapture log;
        bool completed = false;
        coordinator->searchFor(text, at("floor-1", 3, 11), [&] { completed = true; });
        RunLoop::main().runPendingTasks();
        EXPECT_FALSE(completed);
        EXPECT_EQ(log.countContaining("tried to search for a nil or empty string"), 1u);
    }
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_EQ(service.server().requestCount(), 0u);
}

// Without a position only the server search runs: placemarks and tags of the
// text (maps never), and no nearby part.
TEST_F(SearchCoordinator, WithoutAPositionOnlyTheServerSearchRuns) {
    useSampleService();
    search("toilet", nullptr);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start toilet", "finish toilet"}));
    const auto& results = recorder->finished.front();
    std::vector<std::string> titles;
    for (const auto& result : results->results()) titles.push_back(titleOf(result));
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Accessible toilet", "Accessible toilet", "Men's toilet",
                                                "Men's toilet", "Toilets", "Women's toilet", "Women's toilet"}));
    EXPECT_FALSE(results->error());
    EXPECT_FALSE(results->localRequest());
    EXPECT_TRUE(results->localResults().empty());
    EXPECT_FALSE(results->localError());
    ASSERT_TRUE(results->request());
    EXPECT_EQ(results->request()->limit(), 200);

    const auto sent = requestsTo("/api/locations/venue-1/search");
    ASSERT_EQ(sent.size(), 1u);
    samples::QueryString query(sent.front().query);
    EXPECT_EQ(query.value("page_size"), "200");
    EXPECT_TRUE(requestsTo("/api/search/local").empty());
}

// With a position both searches run; the finish waits for both and carries
// the nearby placemarks with their distances.
TEST_F(SearchCoordinator, WithAPositionBothSearchesFinishTogether) {
    useSampleService();
    search("toilet", at("floor-1", 30, 16));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start toilet", "finish toilet"}));
    const auto& results = recorder->finished.front();
    EXPECT_FALSE(results->error());
    EXPECT_FALSE(results->localError());
    ASSERT_TRUE(results->hasLocalResults());
    EXPECT_LE(results->localResults().size(), 10u);
    // Nearest first by the way there: the ground floor's toilets before the
    // first floor's, a flight of stairs away.
    std::vector<std::string> floors;
    for (const auto& nearby : results->localResults()) floors.push_back(nearby->mapKeyIdentifier().value_or(""));
    EXPECT_EQ(floors, (std::vector<std::string>{"floor-1", "floor-1", "floor-1", "floor-2", "floor-2", "floor-2"}));
    EXPECT_TRUE(std::is_sorted(results->localResults().begin(), results->localResults().end(),
                               [](const auto& a, const auto& b) { return a->distance() < b->distance(); }));
    EXPECT_GT(results->localResults().back()->distance(), 0);

    const auto sent = requestsTo("/api/search/local");
    ASSERT_EQ(sent.size(), 1u);
    samples::QueryString query(sent.front().query);
    EXPECT_EQ(query.value("appid"), "venue-1");
    EXPECT_EQ(query.value("q"), "toilet");
    EXPECT_EQ(query.value("limit"), "10");
    EXPECT_EQ(query.value("point"), "300.000000,160.000000");
    EXPECT_EQ(query.value("map_id"), "floor-1");
}

// A position without a map key cannot be searched around: the query still
// finishes, once, with the server's hits and the nearby search's error.
TEST_F(SearchCoordinator, APositionWithoutAMapStillFinishesOnce) {
    useSampleService();
    auto nowhere = std::make_shared<OVLocation>();
    nowhere->setPoint({300, 160});
    search("toilet", nowhere);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start toilet", "finish toilet"}));
    const auto& results = recorder->finished.front();
    EXPECT_EQ(results->results().size(), 7u);
    EXPECT_TRUE(results->localError());
    EXPECT_FALSE(results->hasLocalResults());
    EXPECT_TRUE(requestsTo("/api/search/local").empty());
}

// MARK: - A scripted service

std::string searchPage(const std::vector<std::string>& names, const std::string& next) {
    nlohmann::json results = nlohmann::json::array();
    int id = 900;
    for (const auto& name : names)
        results.push_back({{"kind", "placemark"},
                           {"id", std::to_string(++id)},
                           {"map_id", "floor-1"},
                           {"name", name},
                           {"type", "generic"}});
    results.push_back({{"kind", "map"}, {"id", "floor-1"}, {"name", "Ground floor"}});
    nlohmann::json page = {{"results", results}};
    if (!next.empty()) page["next"] = next;
    return page.dump();
}

// A server search whose second page fails reports the error and none of the
// first page's hits.
TEST_F(SearchCoordinator, ASecondPageThatFailsLeavesOnlyTheError) {
    const std::string path = "/api/locations/venue-1/search";
    server.replySequence(
        "GET", path,
        {Reply{.body = searchPage({"Desk 1", "Desk 2"}, server.baseURL() + "api/locations/venue-1/search?page=2")},
         Reply{.status = 404, .body = "{\"detail\": \"gone\"}"}});
    testsupport::LogCapture log;
    search("desk", nullptr);
    const auto& results = recorder->finished.front();
    EXPECT_TRUE(results->isError());
    EXPECT_TRUE(results->results().empty());
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(log.countContaining("search coordinator got error:\n"), 1u);
}

// A server search that never ends stops at its bounds with the hits read
// within them, and the error: past its pages here.
TEST_F(SearchCoordinator, ASearchPastItsBoundsKeepsTheHitsReadWithinThem) {
    std::atomic<int> served{0};
    server.on("GET", "/api/locations/venue-1/search", [&](const testsupport::RecordedRequest&) {
        const int number = ++served;
        std::vector<std::string> names;
        for (int desk = 1; desk < OVDSheetSearchCoordinator::ServerSearchLimit; ++desk)
            names.push_back("Desk " + std::to_string(number) + "." + std::to_string(desk));
        return Reply{.body = searchPage(names, server.baseURL() +
                                                   "api/locations/venue-1/search?page=" + std::to_string(number + 1))};
    });
    search("desk", nullptr);
    const auto& results = recorder->finished.front();
    ASSERT_TRUE(results->isError());
    EXPECT_EQ(results->error()->code(), net::URLErrorDataLengthExceedsMaximum);
    EXPECT_EQ(served.load(), static_cast<int>(OVSearch::kMaximumPages));
    // Each page: 199 desks and a map, which is no result.
    EXPECT_EQ(results->results().size(),
              OVSearch::kMaximumPages * static_cast<std::size_t>(OVDSheetSearchCoordinator::ServerSearchLimit - 1));
}

// Only placemarks and tags reach the results: a map hit is dropped.
TEST_F(SearchCoordinator, MapHitsNeverReachTheResults) {
    server.reply("GET", "/api/locations/venue-1/search", Reply{.body = searchPage({"Desk 1", "Desk 2"}, "")});
    search("desk", nullptr);
    std::vector<std::string> titles;
    for (const auto& result : recorder->finished.front()->results()) titles.push_back(titleOf(result));
    EXPECT_EQ(titles, (std::vector<std::string>{"Desk 1", "Desk 2"}));
}

// Two queries typed in quick succession: two start reports in typing order,
// then the older query's finish, as cancelled and without results (it was
// replaced), and the newer query's with its own query and nearby part. Each
// completion runs once.
TEST_F(SearchCoordinator, OfOverlappingQueriesTheOlderEndsCancelledAndTheNewerFinishes) {
    useSampleService();
    int older = 0;
    int newer = 0;
    coordinator->searchFor("toil", nullptr, [&] { ++older; });
    coordinator->searchFor("toilet", at("floor-2", 20, 12), [&] { ++newer; });
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start toil", "start toilet"}));
    EXPECT_EQ(older, 0) << "the replaced query ends on the main queue, after the newer one's start";
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return newer == 1; })) << "the newer query did not finish";
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !OVEditorRequestManager::manager()->isPerformingOperations(); }))
        << "the requests did not end";
    RunLoop::main().runPendingTasks();
    EXPECT_EQ(older, 1);
    EXPECT_EQ(newer, 1);
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"start toil", "start toilet", "finish toil", "finish toilet"}));
    ASSERT_EQ(recorder->finished.size(), 2u);
    const auto& replaced = recorder->finished[0];
    EXPECT_TRUE(isOperationCancelled(replaced->error())) << replaced->description();
    EXPECT_TRUE(replaced->results().empty());
    EXPECT_FALSE(replaced->localRequest()) << "it searched nothing nearby";
    EXPECT_FALSE(replaced->localError());
    EXPECT_EQ(recorder->finished[1]->query(), "toilet");
    EXPECT_NE(recorder->finished[1]->localRequest(), nullptr);
    EXPECT_FALSE(recorder->finished[1]->results().empty());
    EXPECT_FALSE(recorder->finished[1]->error());
}

// A newer query replaces the one still running: its search is cancelled (no
// further page of it is fetched) and it ends once, as cancelled, with none
// of the hits its first page brought, also when the page on its way arrives
// after the newer query's. With a position both of its searches are
// cancelled. Here the service links every page to a following one, and
// holds the older query's second page until the newer query has finished.
TEST_F(SearchCoordinator, ANewerQueryCancelsTheOneItReplaces) {
    for (const bool nearby : {false, true}) {
        SCOPED_TRACE(nearby ? "with a position" : "without a position");
        recorder->events.clear();
        recorder->finished.clear();
        auto held = std::make_shared<testsupport::Gate>();
        std::atomic<int> older{0}, newer{0};
        server.on("GET", "/api/locations/venue-1/search", [&](const testsupport::RecordedRequest& sent) {
            const bool isOlder =
                samples::QueryString(sent.query).value("q").value_or("").find("\"des\"") != std::string::npos ||
                sent.query.find("from=older") != std::string::npos;
            const int number = isOlder ? ++older : ++newer;
            const std::string next = "/api/locations/venue-1/search?from=" + std::string(isOlder ? "older" : "newer") +
                                     "&page=" + std::to_string(number + 1);
            Reply reply{.body = searchPage({"Desk " + std::to_string(number)}, number < 100 ? next : "")};
            if (isOlder && number == 2) reply.holdUntil = held;
            return reply;
        });
        server.reply("GET", "/api/search/local", Reply{.body = R"({"results": []})"});
        const OVLocationPtr position = nearby ? at("floor-1", 3, 11) : nullptr;
        int olderCompletions = 0;
        int newerCompletions = 0;
        coordinator->searchFor("des", position, [&] { ++olderCompletions; });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return older.load() == 2; }, std::chrono::seconds(60)))
            << "the older query's second page was not asked for";
        coordinator->searchFor("desk", position, [&] { ++newerCompletions; });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return newerCompletions > 0; }, std::chrono::seconds(60)))
            << "the newer query did not finish";
        held->open();
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !requestManager()->isPerformingOperations(); },
                                             std::chrono::seconds(60)))
            << "the requests did not end";
        RunLoop::main().runPendingTasks();
        EXPECT_EQ(older.load(), 2) << "no page of the replaced query after the one on its way";
        EXPECT_EQ(newer.load(), static_cast<int>(OVSearch::kMaximumPages));
        EXPECT_EQ(olderCompletions, 1);
        EXPECT_EQ(newerCompletions, 1);
        EXPECT_EQ(recorder->events, (std::vector<std::string>{"start des", "start desk", "finish des", "finish desk"}));
        ASSERT_EQ(recorder->finished.size(), 2u);
        const auto& replaced = recorder->finished[0];
        EXPECT_TRUE(isOperationCancelled(replaced->error())) << replaced->description();
        EXPECT_TRUE(replaced->results().empty()) << "the hit of its first page is not shown";
        EXPECT_TRUE(replaced->request());
        EXPECT_EQ(replaced->localRequest() != nullptr, nearby);
        EXPECT_EQ(isOperationCancelled(replaced->localError()), nearby);
        EXPECT_TRUE(replaced->localResults().empty());
        EXPECT_TRUE(recorder->finished[1]->isError()) << "the newer query's endless pages end with an error";
        EXPECT_FALSE(isOperationCancelled(recorder->finished[1]->error()));
    }
}

// The owner may let the coordinator go while a query runs: the query still
// finishes.
TEST_F(SearchCoordinator, AQueryOutlivesItsOwnersReference) {
    useSampleService();
    int completions = 0;
    std::weak_ptr<OVDSheetSearchCoordinator> weak = coordinator;
    coordinator->searchFor("lift", at("floor-1", 3, 11), [&] { ++completions; });
    coordinator.reset();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return completions == 1; }));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start lift", "finish lift"}));
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return weak.expired(); }, std::chrono::seconds(60)))
        << "nothing keeps it once the query is over";
}

// MARK: - Maps

std::string mapsPage(const std::vector<std::string>& identifiers, const std::string& next) {
    nlohmann::json results = nlohmann::json::array();
    for (const auto& identifier : identifiers)
        results.push_back({{"id", identifier}, {"name", "Floor " + identifier}, {"width", 1000}, {"height", 600}});
    nlohmann::json page = {{"results", results}};
    if (!next.empty()) page["next"] = next;
    return page.dump();
}

// The map fetch follows the pages to the last and reports all maps once; a
// failing page reports the error and no maps, keeping the maps fetched before.
TEST_F(SearchCoordinator, MapsArriveOncePageByPage) {
    const std::string path = "/api/locations/venue-1/maps";
    server.replySequence("GET", path,
                         {Reply{.body = mapsPage({"1", "2"}, server.baseURL() + "api/locations/venue-1/maps?page=2")},
                          Reply{.body = mapsPage({"3"}, "")}});
    coordinator->startFetchingMapsByKey();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !recorder->mapReports.empty(); }));
    RunLoop::main().runPendingTasks();
    ASSERT_EQ(recorder->mapReports.size(), 1u);
    ASSERT_TRUE(recorder->mapReports.front().maps);
    EXPECT_EQ(recorder->mapReports.front().maps->size(), 3u);
    EXPECT_EQ(coordinator->mapsByKey().size(), 3u);
    EXPECT_EQ(server.requestCount(), 2u);

    auto second = std::make_shared<OVDSheetSearchCoordinator>(venue());
    second->setMetadataDelegate(recorder);
    server.replySequence("GET", path,
                         {Reply{.body = mapsPage({"1"}, server.baseURL() + "api/locations/venue-1/maps?page=2")},
                          Reply{.status = 404, .body = "{}"}});
    second->startFetchingMapsByKey();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return recorder->mapReports.size() == 2; }));
    EXPECT_FALSE(recorder->mapReports.back().maps);
    EXPECT_TRUE(recorder->mapReports.back().error);
    EXPECT_EQ(second->mapsByKey().size(), 1u) << "the first page stays";
}

// A map list whose pages never end, or come back to themselves, is read no
// further than its bounds: the maps read within them are reported with the
// error. Records without a map's fields (placemarks, say) are no maps.
TEST_F(SearchCoordinator, AnEndlessMapListEndsWithAnErrorAndPlacemarksAreNoMaps) {
    struct Case {
        std::string name;
        bool backToItself;
        int requests;
    };
    const Case cases[] = {{"pages linking back", true, 2},
                          {"following pages for ever", false, static_cast<int>(OVMap::kMaximumMapListPages)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> served{0};
        server.on("GET", "/api/locations/venue-1/maps", [&](const testsupport::RecordedRequest&) {
            const int number = ++served;
            const std::string next =
                server.baseURL() + "api/locations/venue-1/maps?page=" + std::to_string(c.backToItself ? 2 : number + 1);
            return Reply{.body = mapsPage({std::to_string(number)}, number < 100 ? next : "")};
        });
        const auto fetcher = std::make_shared<OVDSheetSearchCoordinator>(venue());
        const auto seen = fetchMaps(*fetcher);
        ASSERT_FALSE(seen->mapReports.empty()) << "the map fetch never reported";
        RunLoop::main().runPendingTasks();
        EXPECT_EQ(served.load(), c.requests);
        ASSERT_EQ(seen->mapReports.size(), 1u);
        ASSERT_TRUE(seen->mapReports[0].maps) << "the maps read within the bounds";
        EXPECT_EQ(seen->mapReports[0].maps->size(), static_cast<std::size_t>(c.requests));
        ASSERT_TRUE(seen->mapReports[0].error);
        EXPECT_EQ(fetcher->mapsByKey().size(), static_cast<std::size_t>(c.requests));
    }

    nlohmann::json placemarks = nlohmann::json::array();
    for (int id = 1; id <= 3; ++id)
        placemarks.push_back({{"id", id}, {"name", "Desk"}, {"map", "floor-1"}, {"x", 10}, {"y", 20}});
    placemarks.push_back({{"id", "floor-9"}, {"name", "Roof"}, {"width", "wide"}, {"height", 10}});
    placemarks.push_back({{"name", "Nameless"}, {"width", 10}, {"height", 10}});
    server.reply("GET", "/api/locations/venue-1/maps", Reply{.body = nlohmann::json{{"results", placemarks}}.dump()});
    testsupport::LogCapture log;
    const auto fetcher = std::make_shared<OVDSheetSearchCoordinator>(venue());
    const auto seen = fetchMaps(*fetcher);
    ASSERT_FALSE(seen->mapReports.empty()) << "the map fetch never reported";
    ASSERT_TRUE(seen->mapReports[0].maps);
    EXPECT_TRUE(seen->mapReports[0].maps->empty());
    EXPECT_EQ(log.countContaining("Dropped 5 of the 5 records of a map list page"), 1u);
}

} // namespace
