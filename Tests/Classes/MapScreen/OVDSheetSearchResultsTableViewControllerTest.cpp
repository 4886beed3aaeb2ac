// The search sheet's results table: the live table fed by a real search
// coordinator against the sample location's editor service (and against a
// scripted one for held and failed answers), what a tap on a row reports,
// the debug gesture, pushed lists, and pictures of what the user sees.

#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultsTableViewController.h"

#include "Classes/Analytics/Base/OVDAnalyticsSearchEvent.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVRequestManagerMiddleware.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchCoordinator.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchNoCurrentFloorResultsCell.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultCell.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Samples/EditorService/QueryString.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Tests/Classes/MapScreen/AmenityFixture.h"
#include "Tests/Classes/MapScreen/SampleSearchPositions.h"
#include "Tests/Classes/MapScreen/SampleSearchResults.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ScopedValue.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "controls/Helpers/FontOVDFormView.h"
#include "controls/Views/OVDNoResultsView.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace mapscreentests;
using foundation::RunLoop;
using testsupport::Reply;
using Controller = OVDSheetSearchResultsTableViewController;

// The one path on which the tests replace the search's answers, on the scripted server as well as
// on the sample service's own server.
const std::string kSearchPath = "/api/locations/venue-1/search";

OVLocationPtr at(const std::string& map, double x, double y) { return testsupport::sampleLocationAt(map, x, y); }

// What the table told the search sheet.
struct SheetRecorder : OVDSheetSearchResultTableViewControllerDelegate {
    struct Selection {
        std::vector<OVDSearchResultDisplayablePtr> results;
        OVDSheetSearchResultType type;
    };
    // The list arrives by reference and is copied into the recording, so a test can still read it
    // after the table has finished with the tap.
    void resultsTableViewControllerDidSelectResults(ui::TableViewController&,
                                                    const std::vector<OVDSearchResultDisplayablePtr>& results,
                                                    OVDSheetSearchResultType type) override {
        selections.push_back({results, type});
    }
    void resultsTableViewControllerRetryTapped(ui::TableViewController&) override { ++retries; }
    void clearSearch() override { ++clears; }

    std::vector<Selection> selections;
    int retries = 0;
    int clears = 0;
};

// Gives the fetched maps to the live table, as the search sheet does.
struct MapsToTable : OVDSearchCoordinatorMetadataDelegate {
    void coordinatorDidFinishPopulatingMaps(OVDSheetSearchCoordinator&, const OVMapsByKey* maps,
                                            const foundation::ErrorPtr&) override {
        // The maps are null when the fetch failed; then the table is left as it is. The table is
        // held weakly, so this delegate does not keep a controller alive.
        if (const auto shown = table.lock(); shown && maps) {
            shown->dataSource()->setMapsByEditorKey(*maps);
            shown->ovdTableView()->reloadData();
        }
        // Set after a failure too, so that fetchMaps() stops waiting. A failed fetch then shows in
        // the tests as rows without building and floor.
        done = true;
    }
    std::weak_ptr<Controller> table;
    bool done = false;
};

struct SearchEvents : OVDAnalyticsService {
    std::string identifier() const override { return "search events"; }
    void setGlobal(OVDAnalyticsGlobal, const std::optional<std::string>&) override {}
    void setDomain(OVDAnalyticsDomain) override {}
    // Keeps the queries of search events and passes over any other event. An event without a query
    // is recorded as "(none)", which no expected list contains.
    void track(const OVDAnalyticsEventPtr& event) override {
        if (const auto search = std::dynamic_pointer_cast<OVDAnalyticsSearchEvent>(event))
            queries.push_back(search->query().value_or("(none)"));
    }
    std::vector<std::string> queries;
};

// A page of the scripted service's search: placemarks of the ground floor.
std::string searchPage(const std::vector<std::string>& names) {
    // The ids run from 901 and start again with each call, so the hits of two pages differ by name
    // and not by id. No "next" is written, which makes this the only page unless a test adds a
    // link.
    nlohmann::json results = nlohmann::json::array();
    int id = 900;
    for (const auto& name : names)
        results.push_back({{"kind", "placemark"},
                           {"id", std::to_string(++id)},
                           {"map_id", "floor-1"},
                           {"name", name},
                           {"type", "generic"},
                           {"type_name", "Room"}});
    return nlohmann::json{{"results", results}}.dump();
}

std::vector<std::string> titlesOf(const std::vector<OVDSearchResultDisplayablePtr>& results) {
    std::vector<std::string> titles;
    for (const auto& result : results) titles.push_back(result->searchTitleText());
    return titles;
}

// Two servers are at hand: `server`, scripted by each test, and `service`, which knows the sample
// location. Requests go to the scripted one until useSampleService() is called.
class ResultsTableController : public AmenityFixture, protected testsupport::EditorServiceFixture {
protected:
    void SetUp() override {
        AmenityFixture::SetUp();
        initializeFonts();
        window->setFrame({0, 0, 390, 560});
        OVDAnalyticsManager::sharedManager()->add(events);
        controller->setDelegate(recorder);
        // The coordinator reports to the controller directly, so the tests start searches and read
        // the table without carrying any answer across. The delegates have to be in place before
        // the first search or fetch.
        coordinator->setResultsDelegate(controller);
        coordinator->setMetadataDelegate(maps);
        maps->table = controller;
        show(controller);
    }
    void TearDown() override {
        // Waits until the request manager is idle, so that no answer to this test's requests
        // arrives during the next one. An EXPECT is used because a failed ASSERT would return here
        // and skip the base class's TearDown.
        EXPECT_TRUE(RunLoop::main().runUntil(
            [] { return !OVEditorRequestManager::manager()->isPerformingOperations(); }, std::chrono::seconds(60)))
            << "requests still on their way at the end";
        AmenityFixture::TearDown();
    }

    // Replaces the shared request manager, so it has to be called before the test's first fetch or
    // search.
    void useSampleService() { OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL())); }
    // `table` pinned to the window, as the search sheet pins its content.
    void show(const std::shared_ptr<Controller>& table) {
        const auto& view = table->view();
        // The view joins the window before the constraints are activated, because they tie its
        // four edges to the window's.
        window->addSubview(view);
        ui::LayoutConstraint::activateConstraints({
            view->topAnchor()->constraintEqualToAnchor(window->topAnchor()),
            view->leadingAnchor()->constraintEqualToAnchor(window->leadingAnchor()),
            view->trailingAnchor()->constraintEqualToAnchor(window->trailingAnchor()),
            view->bottomAnchor()->constraintEqualToAnchor(window->bottomAnchor()),
        });
        settle();
    }
    void fetchMaps() {
        coordinator->startFetchingMapsByKey();
        // `done` is never reset, so this waits properly only once in a test. A failed ASSERT ends
        // this helper but not the test that called it.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return maps->done; }));
    }
    // The sample location's floor `map` on the map screen.
    void select(const std::string& map) {
        // Goes through the controller and not its data source, so that the controller's own reload
        // is part of what is tested.
        controller->setSelectedMapKey(sampleMapKey(map), placemarksOn(map));
        settle();
    }
    // Runs the query through the coordinator, waits for its answer and lets
    // the table's fades end.
    void search(const std::string& query, const OVLocationPtr& location = nullptr) {
        bool done = false;
        // Without a location there is no nearby part, and the answer consists of the server's hits
        // alone.
        coordinator->searchFor(query, location, [&] { done = true; });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; })) << "no answer for " << query;
        letAnimationsEnd();
    }
    void letAnimationsEnd() {
        // Three steps of half a second, 1.5 seconds in all, with a settle after each, so that an
        // animation begun in one step can still finish in a later one.
        for (int i = 0; i < 3; ++i) {
            advance(0.5);
            settle();
        }
    }
    std::shared_ptr<OVDTableView> table() const { return controller->ovdTableView(); }
    // Title, subtitle and distance (or the notice) of each row on screen.
    std::vector<std::string> rows() const {
        // Reads the table as it stands, without reloading it, so a reload that the controller
        // failed to do shows up as old rows.
        std::vector<std::string> shown;
        for (const auto& cell : table()->visibleCells()) {
            if (const auto notice = std::dynamic_pointer_cast<OVDSheetSearchNoCurrentFloorResultsCell>(cell)) {
                shown.push_back(notice->titleLabel()->text().value_or(""));
                continue;
            }
            const auto row = std::dynamic_pointer_cast<OVDSheetSearchResultCell>(cell);
            std::string text = row->titleLabel()->text().value_or("");
            // Labels that are hidden add nothing, so the parts tell what the user sees: "Men's
            // toilet | Main building - Ground floor | 28 m" with maps and distance, a bare title
            // without them.
            if (!row->subtitleLabel()->isHidden()) text += " | " + row->subtitleLabel()->text().value_or("");
            if (!row->distanceLabel()->isHidden()) text += " | " + row->distanceLabel()->text().value_or("");
            shown.push_back(text);
        }
        return shown;
    }
    std::shared_ptr<OVDNoResultsView> noResultsView() const {
        // Null when the table has no background view, and also when that view is of another kind.
        return std::dynamic_pointer_cast<OVDNoResultsView>(table()->backgroundView());
    }
    void tapRow(int row) {
        // The tap goes through the window's touch handling, so only a row on screen can be tapped,
        // and whatever lies over the row would receive the touch instead.
        const auto cell = table()->cellForRowAtIndexPath({0, row});
        ASSERT_TRUE(cell) << "row " << row << " is not on screen";
        touches.tap(middleOf(*cell));
        settle();
    }

    // Distances such as "28 m" are compared as text, so metric units are forced for the test
    // whatever the host's locale says.
    testsupport::ScopedValue<std::optional<bool>> metric{foundation::Locale::setUsesMetricSystem, true, std::nullopt};
    samples::SampleEditorService service;
    std::shared_ptr<SheetRecorder> recorder = std::make_shared<SheetRecorder>();
    std::shared_ptr<MapsToTable> maps = std::make_shared<MapsToTable>();
    std::shared_ptr<SearchEvents> events = std::make_shared<SearchEvents>();
    OVDAnalyticsManager::Scope analytics{OVDAnalyticsManager::create()};
    std::shared_ptr<Controller> controller =
        std::make_shared<Controller>(OVDSheetSearchResultTypeResult, testsupport::sampleVenue());
    // Members are destroyed in reverse order: the coordinator first, then the controller it
    // reports to, and the analytics scope only after both.
    OVDSheetSearchCoordinatorPtr coordinator = std::make_shared<OVDSheetSearchCoordinator>(testsupport::sampleVenue());
};

TEST_F(ResultsTableController, TheTableAndItsCells) {
    const auto shown = table();
    ASSERT_TRUE(shown);
    EXPECT_EQ(controller->tableView(), shown);
    EXPECT_EQ(controller->view(), shown);
    // The table holds its data source and its delegate weakly, so both have to be owned elsewhere;
    // the controller keeps the data source.
    EXPECT_EQ(shown->dataSource().lock(), controller->dataSource());
    EXPECT_EQ(shown->delegate().lock(), std::dynamic_pointer_cast<ui::TableViewDelegate>(controller));
    EXPECT_FALSE(shown->translatesAutoresizingMaskIntoConstraints());
    ASSERT_TRUE(shown->tableFooterView());
    EXPECT_EQ(shown->tableFooterView()->frame().height(), 0);
    // The identifiers are spelled out here and below rather than taken from the cell classes, so
    // that a change to either string is noticed.
    EXPECT_TRUE(shown->dequeueReusableCellWithIdentifier("SearchResultCell"));
    EXPECT_TRUE(shown->dequeueReusableCellWithIdentifier("noResultsOnCurrentFloor"));
    EXPECT_EQ(controller->heightForRowAtIndexPath(*shown, {0, 0}), ui::TableViewAutomaticDimension);
    EXPECT_EQ(controller->estimatedHeightForRowAtIndexPath(*shown, {0, 0}), 64);
    // This controller is only placed in a window. APresentedTableCanBeCancelled shows the button
    // that a modal presentation adds.
    EXPECT_FALSE(controller->navigationItem()->rightBarButtonItem()) << "not presented";
    EXPECT_STREQ(kOVDSheetSearchDebugNotificationName, "OVDMagicDebugNotification");
}

// Nearby results first with their distances, the floor's matching category
// above them, then what only the server found, each named by building and
// floor.
TEST_F(ResultsTableController, AnAnswerWithANearbyPartAndCategories) {
    useSampleService();
    fetchMaps();
    select("floor-1");
    // Given with a location, so the nearby search runs beside the server's. Eight rows follow: one
    // category, six nearby toilets in order of distance, and the annex's toilets, which only the
    // server found and which therefore have no distance.
    search("toilet", at("floor-1", 12, 11));
    EXPECT_EQ(controller->lastQuery(), "toilet");
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "Toilets | View 3 On Main building - Ground floor",
                          "Accessible toilet | Main building - Ground floor | 28 m",
                          "Men's toilet | Main building - Ground floor | 28 m",
                          "Women's toilet | Main building - Ground floor | 28 m",
                          "Accessible toilet | Main building - First floor | 35 m",
                          "Men's toilet | Main building - First floor | 35 m",
                          "Women's toilet | Main building - First floor | 35 m",
                          "Toilets | Annex - Annex hall",
                      }));
    // Rows, the message and the error exclude one another, so with rows on screen the other two
    // have to be absent.
    EXPECT_FALSE(controller->tableViewIsEmpty(*table()).value());
    EXPECT_FALSE(noResultsView());
    EXPECT_FALSE(table()->isError());
    EXPECT_SNAPSHOT(*picture(), "results-table-nearby-and-categories", 8);
}

// Two keystrokes: the first query is cancelled by the second and ends as
// cancelled, after the second started (here even after the second's answer
// and the first's held page). The table drops it, also when both keystrokes
// searched the same text ("caf(" searches "caf"): neither its results nor
// the cancellation show.
TEST_F(ResultsTableController, AnswersToEarlierQueriesAreDropped) {
    struct Case {
        std::string first;
        std::string second;
    };
    for (const auto& c : {Case{"ca", "caf"}, Case{"caf", "caf"}}) {
        SCOPED_TRACE(c.first + " then " + c.second);
        // Holds back the first query's page until the test opens it, which puts the two answers in
        // a fixed order instead of leaving that to timing.
        const auto held = std::make_shared<testsupport::Gate>();
        // Atomic because the server's handler counts while the main thread polls the value.
        std::atomic<int> served{0};
        server.on("GET", kSearchPath, [held, &served](const testsupport::RecordedRequest&) {
            // The handler goes by the order of the requests and not by their text, since in the
            // second case both queries are the same.
            const bool first = ++served == 1;
            Reply reply{.body = searchPage(first ? std::vector<std::string>{"Cabin", "Car park"}
                                                 : std::vector<std::string>{"Café corner"})};
            if (first) reply.holdUntil = held;
            return reply;
        });
        testsupport::LogCapture log;
        // The message about dropped results is written at debug level, so the level has to be
        // lowered for it to be captured.
        OVLog::setLogLevel(OVLogLevelDebug);
        int firstDone = 0;
        bool secondDone = false;
        coordinator->searchFor(c.first, nullptr, [&] { ++firstDone; });
        // The second query may start only when the first has reached the server. Otherwise the
        // first could be cancelled unsent, and the second would be served the held page meant for
        // the first.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return served.load() == 1; }, std::chrono::seconds(60)))
            << "the first query was not sent";
        coordinator->searchFor(c.second, nullptr, [&] { secondDone = true; });
        // Already the second query, before any answer has come. In the case "caf" then "caf" this
        // text is equal for both, so the text alone cannot tell the stale answer from the valid
        // one.
        EXPECT_EQ(controller->lastQuery(), c.second);
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return secondDone; }, std::chrono::seconds(60)))
            << "the second query did not finish";
        // Opened only after the second answer has been handled, so the first page comes in last,
        // when it could do the most harm to the rows.
        held->open();
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return !OVEditorRequestManager::manager()->isPerformingOperations(); }, std::chrono::seconds(60)))
            << "the first query's request did not end";
        settle();
        EXPECT_EQ(firstDone, 1) << "the replaced query ends once";
        EXPECT_EQ(rows(), (std::vector<std::string>{"Café corner"}));
        EXPECT_FALSE(table()->isError());
        const auto messages = log.messages();
        const auto dropped = std::find_if(messages.begin(), messages.end(), [&](const auto& message) {
            return message->message() == "Dropping results for query: " + c.first;
        });
        // An ASSERT, because the next line reads through the iterator.
        ASSERT_NE(dropped, messages.end());
        EXPECT_EQ((*dropped)->level(), OVLogLevelDebug);
        // Exactly one: the second query's answer must not be dropped as well, which matters most
        // when both have the same text.
        EXPECT_EQ(log.countContaining("Dropping results"), 1u);
    }
}

// The server search failed while the nearby search found toilets: the
// error shows with its retry button, which the sheet hears.
TEST_F(ResultsTableController, AFailedServerSearchShowsTheErrorWithRetry) {
    useSampleService();
    // Only the search path fails. The sample service goes on answering its other requests.
    service.server().reply("GET", kSearchPath, Reply{.status = 404, .body = "{\"detail\": \"Not found.\"}"});
    search("toilet", at("floor-1", 30, 16));
    ASSERT_TRUE(table()->isError());
    const auto error = table()->errorView();
    ASSERT_TRUE(error);
    // Fully opaque, because search() has let the fade end before returning.
    EXPECT_EQ(error->alpha(), 1);
    EXPECT_TRUE(rows().empty());
    // The nearby hits are not shown in place of the failed part: with the error on screen the data
    // source holds no results at all.
    EXPECT_TRUE(controller->dataSource()->getAllResults().empty());
    EXPECT_TRUE(controller->tableViewIsEmpty(*table()).value());
    EXPECT_SNAPSHOT(*picture(), "results-table-error", 8);

    touches.tap(middleOf(*error->retryButton()));
    settle();
    EXPECT_EQ(recorder->retries, 1);

    // The next answer with results takes the error's place.
    service.server().on("GET", kSearchPath, [](const testsupport::RecordedRequest&) {
        return Reply{.body = searchPage({"Toilet block"})};
    });
    // No location this time, so the one hit of the new page is the only row. It is a bare title
    // because this test fetched no maps.
    search("toilet");
    EXPECT_FALSE(table()->isError());
    EXPECT_EQ(rows(), (std::vector<std::string>{"Toilet block"}));
}

// A middleware of the host that stops every request before it is sent.
struct SendStopper : OVBlockMiddleware {
    SendStopper() {
        // Returning no request from the preflight is what stops it; nothing reaches the server,
        // and the search ends as cancelled.
        setPreflight([](net::URLRequest) -> std::optional<net::URLRequest> { return std::nullopt; });
    }
    std::string identifier() const override { return "SendStopper"; }
};

// The last query's own search ends cancelled (error 8005): the host had the
// request manager cancel every operation, or its middleware stopped the
// request. That is no replaced query's answer: the table shows the error,
// in place of the rows before, with its retry button.
TEST_F(ResultsTableController, TheLastQuerysCancelledSearchShowsTheErrorWithRetry) {
    enum class Stop { everyOperationCancelled, sendStopped };
    for (const Stop stop : {Stop::everyOperationCancelled, Stop::sendStopped}) {
        SCOPED_TRACE(stop == Stop::sendStopped ? "the send stopped" : "every operation cancelled");
        server.on("GET", kSearchPath,
                  [](const testsupport::RecordedRequest&) { return Reply{.body = searchPage({"Café corner"})}; });
        // Puts a row on screen first, so that the check further down proves the error replaces
        // earlier rows and does not merely fill an empty table.
        search("caf");
        ASSERT_EQ(rows(), (std::vector<std::string>{"Café corner"}));

        const auto held = std::make_shared<testsupport::Gate>();
        std::atomic<int> served{0};
        server.on("GET", kSearchPath, [held, &served](const testsupport::RecordedRequest&) {
            ++served;
            Reply reply{.body = searchPage({"Cabin"})};
            reply.holdUntil = held;
            return reply;
        });
        const auto stopper = std::make_shared<SendStopper>();
        // Only the second pass adds the middleware. There the handler above is never reached and
        // `served` stays 0, so that pass must not wait for it.
        if (stop == Stop::sendStopped) OVEditorRequestManager::manager()->addMiddleware(stopper);
        bool done = false;
        coordinator->searchFor("cab", nullptr, [&] { done = true; });
        if (stop == Stop::everyOperationCancelled) {
            // The request has to be at the server before everything is cancelled, so that this
            // pass covers a search under way and the other one a search never sent.
            ASSERT_TRUE(RunLoop::main().runUntil([&] { return served.load() == 1; }, std::chrono::seconds(60)))
                << "the query was not sent";
            OVEditorRequestManager::manager()->cancelAllOperations();
        }
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }, std::chrono::seconds(60)))
            << "the query did not finish";
        // Lets the held reply go once the query has ended, so that nothing is left waiting at the
        // gate.
        held->open();
        // Called in both passes, although only the second added the stopper. Left in place, it
        // would stop later requests too.
        OVEditorRequestManager::manager()->removeMiddleware(stopper);
        letAnimationsEnd();
        EXPECT_TRUE(table()->isError()) << "the cancelled search is not shown";
        EXPECT_TRUE(rows().empty());
        const auto error = table()->errorView();
        // The failure has been reported above. Moving on avoids using an error view that is not
        // there, and still runs the other pass.
        if (!table()->isError() || !error) continue;
        // The recorder counts across both passes, so the tap is measured against the count just
        // before it.
        const int retries = recorder->retries;
        touches.tap(middleOf(*error->retryButton()));
        settle();
        EXPECT_EQ(recorder->retries, retries + 1);
    }
}

// A search whose pages never end stops at its bounds: the hits read within
// them are the rows, and no error view covers them; a
// failure afterwards still shows its error.
TEST_F(ResultsTableController, ASearchPastItsBoundsShowsTheHitsReadWithinThem) {
    std::atomic<int> served{0};
    server.on("GET", kSearchPath, [&](const testsupport::RecordedRequest&) {
        const int number = ++served;
        std::vector<std::string> names;
        // Every page is full and numbers its hits by page, "Desk 1.1", "Desk 1.2" and so on, then
        // "Desk 2.1".
        for (int desk = 1; desk <= OVDSheetSearchCoordinator::ServerSearchLimit; ++desk)
            names.push_back("Desk " + std::to_string(number) + "." + std::to_string(desk));
        nlohmann::json page = nlohmann::json::parse(searchPage(names));
        // Page 1 links to page 2, page 2 to page 3, without end, so only the search's own bounds
        // can stop it. The base address ends in a slash, which is why the path is written here
        // without its leading one.
        page["next"] = server.baseURL() + "api/locations/venue-1/search?page=" + std::to_string(number + 1);
        return Reply{.body = page.dump()};
    });
    search("desk");
    // The number of requests proves that the search stopped at its page limit and did not follow
    // the link on the last page.
    EXPECT_EQ(served.load(), static_cast<int>(OVSearch::kMaximumPages));
    EXPECT_FALSE(table()->isError());
    EXPECT_EQ(controller->dataSource()->getAllResults().size(), OVSearch::kMaximumHits);
    const auto shown = rows();
    ASSERT_FALSE(shown.empty());
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the title begins with "Desk ".
    EXPECT_EQ(shown.front().rfind("Desk ", 0), 0u) << shown.front();

    // Reaching the bounds is no error, but it must not hide a later one: the next search fails,
    // and the table has to show that.
    server.reply("GET", kSearchPath, Reply{.status = 404, .body = "{\"detail\": \"Not found.\"}"});
    search("desks");
    EXPECT_TRUE(table()->isError());
}

// An empty answer shows the message with the query; the next empty answer
// keeps the one message and names its own query; rows take its place.
TEST_F(ResultsTableController, AnEmptyAnswerShowsTheNoResultsMessage) {
    useSampleService();
    search("xyzzy");
    const auto message = noResultsView();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->messageLabel()->text(), "No results for 'xyzzy'");
    EXPECT_TRUE(rows().empty());
    EXPECT_SNAPSHOT(*picture(), "results-table-no-results", 8);

    search("plugh");
    // The same view object with a new text: a second empty answer must not put another message on
    // top of the first.
    EXPECT_EQ(noResultsView(), message);
    EXPECT_EQ(message->messageLabel()->text(), "No results for 'plugh'");

    search("lift");
    // The whole background view is gone, not merely hidden, once there are rows.
    EXPECT_FALSE(table()->backgroundView());
    EXPECT_FALSE(rows().empty());
}

// After a failed search the user types on and nothing is found: the
// answer, not the earlier error, is what shows.
TEST_F(ResultsTableController, AnEmptyAnswerTakesTheEarlierErrorsPlace) {
    // Answers in turn: the first search gets the 404, the second an empty page.
    server.replySequence("GET", kSearchPath,
                         {Reply{.status = 404, .body = "{\"detail\": \"Not found.\"}"}, Reply{.body = searchPage({})}});
    search("xyz");
    ASSERT_TRUE(table()->isError());
    search("xyzz");
    EXPECT_FALSE(table()->isError());
    EXPECT_FALSE(table()->errorView()) << "the error view has gone";
    ASSERT_TRUE(noResultsView());
    EXPECT_EQ(noResultsView()->messageLabel()->text(), "No results for 'xyzz'");
}

TEST_F(ResultsTableController, FiveTapsOnTheMessagePostTheDebugNotificationAndClearTheSearch) {
    useSampleService();
    search("xyzzy");
    int posted = 0;
    const auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
        "OVDMagicDebugNotification", nullptr, nullptr, [&](const foundation::Notification& notification) {
            EXPECT_FALSE(notification.object);
            // Runs while the notification is being posted, so it pins the order: observers hear of
            // it first, and only then is the sheet told to clear the search.
            EXPECT_EQ(recorder->clears, 0) << "posted before the search is cleared";
            ++posted;
        });
    touches.tap(middleOf(*noResultsView()), 4);
    // One second ends the series of four taps. Without it the first of the next five would already
    // count as the fifth.
    advance(1);
    EXPECT_EQ(posted, 0);
    touches.tap(middleOf(*noResultsView()), 5);
    settle();
    // The observer refers to local variables of this test, so it has to be removed before they go
    // out of scope.
    foundation::NotificationCenter::defaultCenter()->removeObserver(token);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(recorder->clears, 1);
}

// Everything found lies upstairs: the notice row leads, and cannot be
// tapped; a result row reports its result and tracks the query.
TEST_F(ResultsTableController, TheNoticeRowCannotBeTapped) {
    useSampleService();
    fetchMaps();
    select("floor-1");
    search("library");
    ASSERT_TRUE(controller->dataSource()->shouldShowNoResultsOnCurrentFloor());
    EXPECT_EQ(rows().front(), "No results for 'library' on Main building - Ground floor.");
    EXPECT_SNAPSHOT(*picture(), "results-table-no-results-on-floor", 8);

    // The notice is closed to taps twice over, by highlighting and by selection; the real tap
    // below then shows that neither the sheet nor the analytics hears of it.
    EXPECT_FALSE(controller->shouldHighlightRowAtIndexPath(*table(), {0, 0}));
    EXPECT_FALSE(controller->willSelectRowAtIndexPath(*table(), {0, 0}));
    tapRow(0);
    EXPECT_TRUE(recorder->selections.empty());
    EXPECT_TRUE(events->queries.empty());

    EXPECT_TRUE(controller->shouldHighlightRowAtIndexPath(*table(), {0, 1}));
    // Row 0 is the notice, so the first result is row 1. The tracked text is the query typed, not
    // the title of the row.
    tapRow(1);
    ASSERT_EQ(recorder->selections.size(), 1u);
    EXPECT_EQ(titlesOf(recorder->selections[0].results), (std::vector<std::string>{"Library"}));
    EXPECT_EQ(recorder->selections[0].type, OVDSheetSearchResultTypeResult);
    EXPECT_EQ(events->queries, (std::vector<std::string>{"library"}));
    EXPECT_TRUE(table()->indexPathsForSelectedRows().empty()) << "deselected";
}

// A category row reports the category's placemarks of the floor on screen
// only, and tracks nothing for more than one.
TEST_F(ResultsTableController, ACategoryRowReportsItsPlacemarksOnTheCurrentFloor) {
    useSampleService();
    auto placemarks = placemarksOn("floor-1");
    const auto upstairs = placemarksOn("floor-2");
    placemarks.insert(placemarks.end(), upstairs.begin(), upstairs.end());
    // Not select(), which passes the placemarks of one floor only: here the category has to hold
    // one meeting room from each floor.
    controller->setSelectedMapKey(sampleMapKey("floor-1"), placemarks);
    search("meeting");
    ASSERT_EQ(controller->dataSource()->matchingTypeNames(), (std::vector<std::string>{"Meeting room"}));
    // The data source lists both meeting rooms under the category. The controller narrows them to
    // the selected floor, so the sheet receives one.
    ASSERT_EQ(controller->dataSource()->resultsAtIndexPath({0, 0})->size(), 2u);
    tapRow(0);
    ASSERT_EQ(recorder->selections.size(), 1u);
    const auto& chosen = recorder->selections[0];
    EXPECT_EQ(chosen.type, OVDSheetSearchResultTypeCategory);
    ASSERT_EQ(chosen.results.size(), 1u);
    EXPECT_EQ(chosen.results[0]->mapKeyIdentifier(), "floor-1");
    EXPECT_EQ(events->queries, (std::vector<std::string>{"meeting"})) << "one placemark is one result";
}

// The map screen switches floors while results show: the table shows the
// rows of the floor now on screen.
TEST_F(ResultsTableController, ANewSelectedMapReloadsTheRows) {
    useSampleService();
    fetchMaps();
    select("floor-1");
    search("library");
    ASSERT_EQ(rows().size(), 2u);
    // No search and no reload by the test. There are two rows before and after: the notice with
    // "Library", then the category with "Library". Only the texts show that the table was
    // reloaded.
    select("floor-2");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Library | View 1 On Main building - First floor",
                                                "Library | Main building - First floor"}));
}

// A pushed list: rows report type 0, its taps track the title, and it never
// hears the coordinator.
TEST_F(ResultsTableController, APushedListTracksTheChosenTitle) {
    const auto list = std::make_shared<Controller>(
        std::vector<OVDSearchResultDisplayablePtr>{placemarkWithId("201"), placemarkWithId("204")},
        OVDSheetSearchResultTypeList, sampleMapsByKey(), at("floor-2", 5, 11), sampleMapKey("floor-2"),
        testsupport::sampleVenue());
    list->setDelegate(recorder);
    // The fixture's own table leaves the window, so that the taps land on the list. tapRow() works
    // on the fixture's table and is therefore not used here.
    controller->view()->removeFromSuperview();
    show(list);
    EXPECT_EQ(list->dataSource()->type(), OVDSheetSearchResultTypeList);
    EXPECT_EQ(list->dataSource()->currentLocation()->mapKey()->identifier(), "floor-2");
    EXPECT_EQ(list->dataSource()->selectedMapKey()->identifier(), "floor-2");
    // The placemarks are wrapped in an answer with an empty query, which keeps category rows and
    // the notice away; the two rows are the two placemarks.
    EXPECT_EQ(list->dataSource()->aggResults()->query(), "");
    EXPECT_FALSE(list->lastQuery());
    ASSERT_EQ(list->ovdTableView()->numberOfRowsInSection(0), 2);
    // Row 1 is "Library" although 201 was given first: the placemarks of a pushed list are sorted
    // by title as well, so "Café" comes before it.
    const auto cell = list->ovdTableView()->cellForRowAtIndexPath({0, 1});
    touches.tap(middleOf(*cell));
    settle();
    ASSERT_EQ(recorder->selections.size(), 1u);
    EXPECT_EQ(titlesOf(recorder->selections[0].results), (std::vector<std::string>{"Library"}));
    // The list's own type stays OVDSheetSearchResultTypeList, but a tapped row reports itself as
    // an ordinary result.
    EXPECT_EQ(recorder->selections[0].type, OVDSheetSearchResultTypeResult);
    EXPECT_EQ(events->queries, (std::vector<std::string>{" - Library"}));
}

// Presented modally, the table offers Cancel, which ends the presentation.
TEST_F(ResultsTableController, APresentedTableCanBeCancelled) {
    const auto root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    const auto modal = std::make_shared<Controller>(OVDSheetSearchResultTypeResult, testsupport::sampleVenue());
    // Wrapped in a navigation controller, whose bar is what shows the Cancel item. The
    // presentation is not animated, so one settle is enough.
    root->presentViewController(ui::NavigationController::create(modal), false, nullptr);
    settle();
    const auto cancel = modal->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->title(), "Cancel");
    EXPECT_EQ(cancel->tintColor(), graphics::Color::rgba(0.35, 0.42, 0.49, 1));
    EXPECT_TRUE(cancel->sendAction());
    // Leaves time for the dismissal to finish before the root is asked whether it still presents
    // anything.
    letAnimationsEnd();
    EXPECT_FALSE(root->presentedViewController());
}

} // namespace
