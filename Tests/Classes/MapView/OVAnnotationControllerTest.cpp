// The annotation controller on the sample location: placemarks page by page,
// host annotations, the user's dot and its expiry, and live tags across a
// map switch, against the sample editor service and the npm tag server.

#include "Classes/MapView/OVAnnotationController.h"
#include "Classes/Annotations/OVAnnotationManager.h"
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVPlacemarkRequest.h"
#include "Classes/Core/Model/OVPointAnnotation.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Live/OVDTagLabelSubscription.h"
#include "Classes/Location/OVLocationManager.h"
#include "Classes/Location/OVSimulatedLocationProvider.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Location/Environment.h"
#include "Platform/Network/URLError.h"
#include "Samples/EditorService/QueryString.h"
#include "Samples/EditorService/ResultPages.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TagServerProcess.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <set>

namespace {

using testsupport::TagServerProcess;

// What the controller told its delegate.
struct RecordingDelegate : OVAnnotationControllerDelegate {
    // The tests look at which annotations are on a layer and never at views, so this recorder has
    // no view to offer.
    OVAnnotationViewPtr annotationControllerViewForAnnotation(OVAnnotationController&,
                                                              const OVAnnotationPtr&) override {
        return nullptr;
    }
    void annotationControllerDidAddAnnotationViews(OVAnnotationController&,
                                                   const std::vector<OVAnnotationViewPtr>&) override {}
    void annotationControllerDidSelectAnnotationView(OVAnnotationController&, const OVAnnotationViewPtr&) override {}
    void annotationControllerDidSelectAnnotationViews(OVAnnotationController&,
                                                      const std::vector<OVAnnotationViewPtr>&) override {}
    void annotationControllerDidDeselectAnnotationView(OVAnnotationController&, const OVAnnotationViewPtr&) override {}
    void annotationControllerDidDeselectAnnotationViews(OVAnnotationController&,
                                                        const std::vector<OVAnnotationViewPtr>&) override {}
    void annotationControllerDidLoadPlacemarks(OVAnnotationController& controller,
                                               const std::optional<std::vector<OVPlacemarkPtr>>& placemarks,
                                               const foundation::ErrorPtr& error) override {
        // The layer is counted during the call itself. A count taken after the call would take in
        // markers added since and could not tell whether the delegate was told first. A controller
        // without a layer counts as 0.
        const auto layer = controller.annotationManager();
        loads.push_back({placemarks, error, layer ? layer->annotations().size() : 0});
    }
    void annotationControllerDidLoadTags(OVAnnotationController&, const std::vector<OVTagPtr>& tags) override {
        tagBatches.push_back(tags);
    }
    void annotationControllerDidUpdateTag(OVAnnotationController&, const OVTagPtr& tag) override {
        updated.push_back(tag);
    }
    void annotationControllerDidHighlightAnnotations(OVAnnotationController&,
                                                     const std::vector<OVAnnotationPtr>&) override {}
    void annotationControllerDidUnhighlightAnnotations(OVAnnotationController&,
                                                       const std::vector<OVAnnotationPtr>&) override {}
    bool annotationControllerShouldClusterHighlightedAnnotations(OVAnnotationController&) override { return true; }

    // One call about placemarks. The two fields are independent: a failed page gives no placemarks
    // and an error, a load cut off at a bound gives both, and a complete load gives placemarks
    // alone.
    struct Load {
        std::optional<std::vector<OVPlacemarkPtr>> placemarks;
        foundation::ErrorPtr error;
        // Counts annotations of every kind, not placemarks alone, so 0 means that the layer was
        // still quite empty.
        std::size_t annotationsOnTheLayerThen;
    };
    std::vector<Load> loads;
    // One entry for each call, so the size counts the calls and not the tags.
    std::vector<std::vector<OVTagPtr>> tagBatches;
    std::vector<OVTagPtr> updated;
};

// A test sets the service's answers first, then calls show(), which starts the load, and then
// turns the main run loop through eventually() or runPendingTasks(). Work queued on that loop
// moves on only while the test runs it, so the state can be checked between those calls.
class AnnotationControllerTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the service already has its address and the
    // controller already exists when the configuration and the request manager are set. The
    // request manager must be in place before a test shows a map, because showing one starts a
    // request.
    AnnotationControllerTest() {
        testsupport::useKitResources();
        foundation::Container::setRootPath(container.file("container"));
        Orvane::resetForTesting();
        auto config = std::make_shared<OVConfig>();
        config->setApplicationToken("sample-token");
        config->setLocationProviderKind(OVLocationProviderKindSimulated);
        Orvane::configure(config);
        OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL()));
        controller->setDelegate(delegate);
        device->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
    }
    // This body runs while all members are still alive, so the tasks run here can still reach the
    // controller, the delegate and the service. Tag updates are stopped before that last turn of
    // the loop. The container path is reset before the temporary directory behind it goes.
    ~AnnotationControllerTest() override {
        // The cache is reached through the class and not through an object of this fixture, so a
        // position left in it would still be there for the next test in the same process.
        OVLocationManager::cachedLastLocations().clear();
        // There is a tag manager only in some tests, hence the check for null.
        if (controller->tagManager()) controller->tagManager()->stopUpdatingTags();
        foundation::RunLoop::main().runPendingTasks();
        Orvane::resetForTesting();
        foundation::Container::setRootPath("");
    }

    static OVEditorKeyPtr map(const std::string& identifier) {
        return OVEditorKey::keyForMap(identifier, std::string("venue-1"));
    }
    // Makes a new layer on every call, also for a map shown before. The test keeps the returned
    // pointer, so it can still look at a layer after the controller has moved on to another one.
    OVAnnotationManagerPtr show(const std::string& identifier) {
        auto manager = std::make_shared<OVAnnotationManager>(map(identifier));
        controller->setMapKey(map(identifier), manager);
        return manager;
    }
    // Generous: a floor of 5,000 placemarks is 200 pages, which take more
    // than ten seconds in the sanitizer build.
    static bool eventually(const std::function<bool()>& condition) {
        return foundation::RunLoop::main().runUntil(condition, std::chrono::seconds(60));
    }
    // The placemark pages the service answered, by query.
    std::vector<std::string> placemarkQueries() {
        std::vector<std::string> queries;
        // The service's record grows over the whole test. A test that loads more than once has to
        // compare with a count taken earlier, or expect the total. The path must match exactly, so
        // polls for the user's position are left out.
        for (const auto& request : service.server().requests())
            if (request.path == "/api/locations/venue-1/placemarks") queries.push_back(request.query);
        return queries;
    }
    static std::size_t placemarksOn(const OVAnnotationManager& manager) {
        std::size_t count = 0;
        // The double negation turns the cast pointer into 0 or 1. Tags, the user's dot and host
        // annotations fail the cast and add nothing.
        for (const auto& annotation : manager.annotations())
            count += !!std::dynamic_pointer_cast<OVPlacemark>(annotation);
        return count;
    }

    // Members are destroyed in reverse order. The clock, the device and the request manager's
    // scope come first here so that they outlive the service and the controller, and the
    // controller in turn goes before the service it asks.
    foundation::ManualClock::Scope clock;
    location::Environment::Scope device;
    OVEditorRequestManager::Scope client;
    testsupport::TemporaryDirectory container;
    samples::SampleEditorService service;
    OVAnnotationControllerPtr controller = OVAnnotationController::create();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

// A controller that goes away stops the placemark load it started.
TEST_F(AnnotationControllerTest, AControllerThatGoesAwayCancelsItsPlacemarkLoad) {
    // A controller of its own, because the fixture's would live on until the end of the test.
    auto leaving = OVAnnotationController::create();
    const auto manager = std::make_shared<OVAnnotationManager>(map("floor-1"));
    leaving->setMapKey(map("floor-1"), manager);
    // Held weakly, so that the test itself does not keep the request alive once the controller is
    // gone.
    const std::weak_ptr<OVPlacemarkRequest> request = leaving->placemarkRequest();
    // The request must be under way at this point. Otherwise the check at the end would pass
    // without anything having been cancelled.
    ASSERT_TRUE(request.lock() && request.lock()->isSearching());
    leaving.reset();
    // Locked once, so both halves of the check speak of the same state. A request that is gone and
    // one that lives on but has stopped searching are equally good.
    const auto left = request.lock();
    EXPECT_TRUE(!left || !left->isSearching());
}

TEST_F(AnnotationControllerTest, PlacemarksOfTheShownMapComePageByPageAndShowOnceAllAreIn) {
    // With at most 5 to a page, 19 placemarks come as 5 + 5 + 5 + 4, which is four requests. The
    // first carries no page number.
    service.placemarksEndpoint().setMaximumPageSize(5);
    const auto layer = show("floor-1");
    ASSERT_TRUE(eventually([&] { return !delegate->loads.empty(); }));
    // 19 placemarks on the ground floor, asked for with no page size and
    // served five to a page.
    EXPECT_EQ(placemarkQueries(), (std::vector<std::string>{"map=floor-1", "map=floor-1&page=2", "map=floor-1&page=3",
                                                            "map=floor-1&page=4"}));
    // Four pages, but one call: the delegate hears about the load as a whole and not about its
    // pages.
    ASSERT_EQ(delegate->loads.size(), 1u);
    // A reference into the recorder's vector, good only until the next load is recorded, since
    // that may move the elements. It is last used before the second floor is shown.
    const auto& load = delegate->loads[0];
    ASSERT_TRUE(load.placemarks);
    EXPECT_EQ(load.placemarks->size(), 19u);
    EXPECT_EQ(load.annotationsOnTheLayerThen, 0u) << "the delegate hears before any marker is added";
    EXPECT_EQ(load.placemarks->front()->name(), "Main entrance") << "page order";
    // The controller's list holds hidden placemarks too; only the layer leaves them out. That is
    // why 19 are known here and 18 are on the layer.
    EXPECT_EQ(controller->placemarks().size(), 19u);
    EXPECT_EQ(placemarksOn(*layer), 18u) << "the cleaning cupboard is hidden on the map";
    EXPECT_FALSE(controller->placemarkRequest());

    // Another floor: its own placemarks, none of the ground floor's.
    const auto upstairs = show("floor-2");
    ASSERT_TRUE(eventually([&] { return delegate->loads.size() == 2; }));
    EXPECT_EQ(placemarksOn(*upstairs), 16u);
    EXPECT_EQ(placemarksOn(*layer), 0u) << "the old layer lets its placemarks go";
}

TEST_F(AnnotationControllerTest, AFailedPageIsReportedAndNotRetriedUntilShownAgain) {
    service.placemarksEndpoint().setDefaultPageSize(10);
    // The first page holds one row and links to page 2, which answers 404. A full attempt
    // therefore costs two requests, and the counts below rest on that.
    service.server().on("GET", "/api/locations/venue-1/placemarks", [&](const samples::RecordedRequest& request) {
        if (request.query.find("page=2") != std::string::npos)
            return samples::Reply{.status = 404, .body = R"({"detail": "Not found."})"};
        const foundation::JSON page = {
            {"results", {{{"id", "1"}, {"map", "floor-1"}, {"name", "One"}, {"x", 5}, {"y", 5}}}},
            {"next", service.baseURL() + "api/locations/venue-1/placemarks?map=floor-1&page=2"}};
        return samples::Reply{.body = page.dump()};
    });
    // Shown only after the handler is in place, since setting the map key starts the load at once.
    const auto layer = show("floor-1");
    ASSERT_TRUE(eventually([&] { return !delegate->loads.empty(); }));
    EXPECT_FALSE(delegate->loads[0].placemarks);
    EXPECT_TRUE(delegate->loads[0].error);
    EXPECT_EQ(controller->placemarks().size(), 1u) << "the first page stays";
    EXPECT_EQ(placemarksOn(*layer), 0u) << "but is not shown";
    // The map and its settings are unchanged, so the failed load counts as done and this call must
    // ask for nothing: the count stays at the two requests of the first attempt.
    controller->loadPlacemarksIfNeeded();
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_EQ(placemarkQueries().size(), 2u) << "no retry of its own";
    controller->setShowsPlacemarks(false);
    controller->setShowsPlacemarks(true);
    // Switching placemarks off and on starts again from the first page. Two requests from before
    // and two new ones make 4, so the wait ends only when page 2 has been asked for again as well.
    ASSERT_TRUE(eventually([&] { return placemarkQueries().size() == 4; }));
}

// The placemarks of a map are read within their bounds: of one page far
// larger than a map holds no more rows are read than the bound; a chain of
// pages that links back, or never ends, stops. What was read within the
// bound is shown, each page once, and the delegate hears it with the error
// after one log line. (The service gives up after 300 pages, so that a
// reader without bounds ends.)
TEST_F(AnnotationControllerTest, PlacemarksAreReadWithinTheirBoundsAndThoseReadAreShown) {
    // Where a page's "next" link leads: to the following page number, to the very query just
    // asked, or to page 2 whichever page is being answered.
    enum class Next { following, itself, secondPage };
    struct Case {
        std::string name;
        int perPage;
        Next next;
        int requests;
        std::size_t kept;
        long code;
    };
    const int emptyPages = static_cast<int>(OVAnnotationController::MaximumEmptyPlacemarkPages);
    // The bound on placemarks is 5,000. The page of 6,000 is cut to that after one request, and
    // pages of 100 reach it after 50. A first page linking to itself gives 2 rows from one
    // request; when the second page does so, two requests give 4 rows. Empty pages add no rows, so
    // a bound of their own has to stop them.
    const Case cases[] = {
        {"one page of 6,000", 6000, Next::following, 1, OVAnnotationController::MaximumPlacemarksPerMap,
         net::URLErrorDataLengthExceedsMaximum},
        {"a first page linking to itself", 2, Next::itself, 1, 2, net::URLErrorBadServerResponse},
        {"a second page linking to itself", 2, Next::secondPage, 2, 4, net::URLErrorBadServerResponse},
        {"empty pages for ever", 0, Next::following, emptyPages, 0, net::URLErrorDataLengthExceedsMaximum},
        {"pages of 100 for ever", 100, Next::following, 50, OVAnnotationController::MaximumPlacemarksPerMap,
         net::URLErrorDataLengthExceedsMaximum},
    };
    // The cases share one controller and one delegate. Each shows the same floor on a new layer,
    // which starts a new load, and compares with the number of loads recorded before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "api/locations/venue-1/placemarks";
        std::atomic<int> served{0};
        service.server().on("GET", "/" + path, [&](const samples::RecordedRequest& request) {
            const int number = ++served;
            // Each page holds placemarks of its own.
            const int first = (number - 1) * c.perPage;
            // The ids follow the count of requests and not the query: with 100 to a page, the
            // third request gives 201 to 300. A page asked for twice would thus bring new ids and
            // show up as too many placemarks kept.
            foundation::JSON rows = foundation::JSON::array();
            for (int id = first + 1; id <= first + c.perPage; ++id)
                rows.push_back({{"id", std::to_string(id)}, {"map", "floor-1"}, {"name", "P"}, {"x", 5}, {"y", 5}});
            foundation::JSON page{{"results", rows}};
            const std::string following = "map=floor-1&page=" + std::to_string(number + 1);
            const std::string query = c.next == Next::itself       ? request.query
                                      : c.next == Next::secondPage ? std::string("map=floor-1&page=2")
                                                                   : following;
            if (number < 300) page["next"] = service.baseURL() + path + "?" + query;
            return samples::Reply{.body = page.dump()};
        });
        // Made anew for each case and before the load starts, so the single line expected below
        // belongs to this case alone.
        testsupport::LogCapture log;
        const auto loadsBefore = delegate->loads.size();
        const auto layer = show("floor-1");
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return delegate->loads.size() > loadsBefore; },
                                                         std::chrono::seconds(60)))
            << "the delegate heard nothing";
        // Gives a second call to the delegate the chance to arrive before the calls are counted.
        foundation::RunLoop::main().runPendingTasks();
        EXPECT_EQ(served.load(), c.requests);
        ASSERT_EQ(delegate->loads.size(), loadsBefore + 1);
        const auto& load = delegate->loads.back();
        ASSERT_TRUE(load.placemarks) << "those read within the bound are reported";
        EXPECT_EQ(load.placemarks->size(), c.kept);
        ASSERT_TRUE(load.error);
        EXPECT_EQ(load.error->code(), c.code);
        EXPECT_EQ(controller->placemarks().size(), c.kept);
        // Unlike after a failed page, an error here does not keep the placemarks off the layer:
        // what was read within the bound is still good.
        EXPECT_EQ(placemarksOn(*layer), c.kept) << "and shown";
        EXPECT_EQ(log.countContaining("Reading no more placemarks"), 1u);
        controller->loadPlacemarksIfNeeded();
        foundation::RunLoop::main().runPendingTasks();
        EXPECT_EQ(served.load(), c.requests) << "no new load of its own";
    }
}

// A "next" link that drops the page's query leads to the first page again
// under another address: its placemarks are kept and shown once each, and
// the link back from it ends the reading as any link back does.
TEST_F(AnnotationControllerTest, APageThatComesAgainUnderAnotherAddressAddsNoPlacemarkTwice) {
    const std::string path = "api/locations/venue-1/placemarks";
    foundation::JSON rows = foundation::JSON::array();
    for (int id = 1; id <= 200; ++id)
        rows.push_back({{"id", std::to_string(id)}, {"map", "floor-1"}, {"name", "P"}, {"x", 5}, {"y", 5}});
    // Every answer is this same page. The first request asks for "map=floor-1", and the link leads
    // to the bare path, which counts as a new address. That answer links to itself and ends the
    // reading: two requests and 400 rows, of which 200 are distinct.
    const foundation::JSON page{{"results", rows}, {"next", service.baseURL() + path}};
    service.server().on("GET", "/" + path,
                        [body = page.dump()](const samples::RecordedRequest&) { return samples::Reply{.body = body}; });
    const auto layer = show("floor-1");
    ASSERT_TRUE(eventually([&] { return !delegate->loads.empty(); })) << "the delegate heard nothing";
    EXPECT_EQ(placemarkQueries(), (std::vector<std::string>{"map=floor-1", ""}));
    const auto& load = delegate->loads.back();
    ASSERT_TRUE(load.placemarks);
    // The set gives the number of distinct ids and the vector the number kept. Only both being 200
    // shows that none is missing and none is there twice.
    std::set<std::string> identifiers;
    for (const auto& placemark : *load.placemarks) identifiers.insert(placemark->key()->identifier());
    EXPECT_EQ(identifiers.size(), 200u);
    EXPECT_EQ(load.placemarks->size(), 200u) << "each placemark once";
    EXPECT_EQ(placemarksOn(*layer), 200u);
    ASSERT_TRUE(load.error);
    EXPECT_EQ(load.error->code(), net::URLErrorBadServerResponse) << "the link back ends the reading";
}

// A service that gives 25 placemarks to a page whatever it is asked: the
// placemarks are asked for with no page size, and those of a floor of
// 5,000 are all read and shown. Of a floor of 10,000 the first 5,000 are
// read and shown (not the first 2,500 of 100 short pages), and only then is
// the delegate told that the rest was left out.
TEST_F(AnnotationControllerTest, PlacemarksInShortPagesAreReadUpToTheirBound) {
    const std::size_t bound = OVAnnotationController::MaximumPlacemarksPerMap;
    struct Case {
        std::size_t onTheFloor;
        std::size_t requests;
        bool leftOut;
    };
    // Both floors take 5,000 / 25 = 200 requests. The larger one would need 400, so its reading
    // must stop halfway. Reaching the bound exactly is no error; having more to read beyond it is.
    for (const auto& c : {Case{bound, bound / 25, false}, Case{2 * bound, bound / 25, true}}) {
        SCOPED_TRACE(std::to_string(c.onTheFloor) + " placemarks on the floor");
        foundation::JSON rows = foundation::JSON::array();
        for (std::size_t id = 1; id <= c.onTheFloor; ++id)
            rows.push_back({{"id", std::to_string(id)}, {"map", "floor-1"}, {"name", "P"}, {"x", 5}, {"y", 5}});
        const std::string path = "api/locations/venue-1/placemarks";
        // By value: a request may still come in as the case ends.
        service.server().on("GET", "/" + path, [rows, url = service.baseURL() + path](const auto& request) {
            const auto page =
                samples::ResultPages::page(rows, samples::QueryString(request.query), url, 25, "page_size", 25);
            if (!page) return samples::Reply{.status = 404, .body = samples::ResultPages::refusal().dump()};
            return samples::Reply{.body = page->dump()};
        });
        // Queries of the case before are still in the record, so only the difference belongs to
        // this one.
        const auto queriesBefore = placemarkQueries().size();
        const auto loadsBefore = delegate->loads.size();
        const auto layer = show("floor-1");
        ASSERT_TRUE(eventually([&] { return delegate->loads.size() > loadsBefore; })) << "the delegate heard nothing";
        const auto queries = placemarkQueries();
        EXPECT_EQ(queries.size() - queriesBefore, c.requests);
        EXPECT_EQ(std::count_if(queries.begin(), queries.end(),
                                [](const std::string& query) { return query.find("page_size") != std::string::npos; }),
                  0)
            << "no page size is asked for";
        const auto& load = delegate->loads.back();
        ASSERT_TRUE(load.placemarks);
        EXPECT_EQ(load.placemarks->size(), bound);
        // The last id must be 5000. With the size that shows the rows were kept in page order up
        // to the bound and not picked from further on.
        EXPECT_EQ(load.placemarks->back()->key()->identifier(), std::to_string(bound));
        EXPECT_EQ(placemarksOn(*layer), bound);
        if (!c.leftOut) {
            EXPECT_FALSE(load.error) << "every placemark was read";
            continue;
        }
        ASSERT_TRUE(load.error) << "the rest is left out, and the delegate told so";
        EXPECT_EQ(load.error->code(), net::URLErrorDataLengthExceedsMaximum);
    }
}

TEST_F(AnnotationControllerTest, HostAnnotationsAreKeptOnceAndLeaveWithTheMap) {
    // No placemarks at all, so the layer's size counts the host's annotations alone.
    service.server().on("GET", "/api/locations/venue-1/placemarks",
                        [](const samples::RecordedRequest&) { return samples::Reply{.body = R"({"results": []})"}; });
    const auto layer = show("floor-1");
    auto pin = std::make_shared<OVPointAnnotation>();
    auto other = std::make_shared<OVPointAnnotation>();
    // The same pin comes twice in one call and once more in the next. Both kinds of repeat must be
    // dropped, which leaves two annotations.
    controller->addUserAnnotations({pin, pin, other});
    controller->addUserAnnotations({pin});
    EXPECT_EQ(controller->userAnnotations().size(), 2u);
    EXPECT_EQ(layer->annotations().size(), 2u);
    // A new object that looks like the others but was never added: annotations are told apart by
    // identity and not by content.
    controller->removeUserAnnotations({std::make_shared<OVPointAnnotation>()});
    EXPECT_EQ(layer->annotations().size(), 2u) << "one never added removes nothing";

    const auto next = show("floor-2");
    // The switch takes the host's annotations from the controller's list and from the old layer,
    // and does not carry them over to the new one. A host that wants them on the next map has to
    // add them again.
    EXPECT_TRUE(controller->userAnnotations().empty());
    EXPECT_TRUE(layer->annotations().empty());
    EXPECT_TRUE(next->annotations().empty());
}

TEST_F(AnnotationControllerTest, TheUsersDotShowsOnItsMapWhileFreshAndLeavesAtTheNextCheckAfter300Seconds) {
    service.server().on("GET", "/api/locations/venue-1/placemarks",
                        [](const samples::RecordedRequest&) { return samples::Reply{.body = R"({"results": []})"}; });
    // The simulated provider's position: where the test puts the user, 404
    // while nowhere. Set as a reply by value, so that a poll still under way
    // when the test ends finds none of the test's own state.
    auto placeUser = [&](std::optional<std::string> mapIdentifier) {
        service.server().reply(
            "GET", "/api/devices/simulated_location",
            mapIdentifier
                ? samples::Reply{.body = foundation::JSON{{"x", 100}, {"y", 80}, {"map_id", *mapIdentifier}}.dump()}
                : samples::Reply{.status = 404, .body = R"({"detail": "Not found."})"});
    };
    // The count is taken before the clock moves, so a request sent at once is not missed. The
    // clock is manual, so no poll falls due until it is advanced. A failed ASSERT leaves only this
    // lambda, and the test goes on after the call.
    auto poll = [&] {
        const auto before = service.server().requestCount();
        clock->advance(OVSimulatedLocationProvider::PollInterval);
        ASSERT_TRUE(eventually([&] { return service.server().requestCount() > before; }));
        foundation::RunLoop::main().runPendingTasks();
    };
    placeUser("floor-2");
    const auto locations = OVLocationController::create();
    locations->setAppKey(OVEditorKey::keyWithIdentifier(std::string("venue-1")));
    controller->setLocationController(locations);
    controller->setShowsUserLocation(true);
    const auto layer = show("floor-1");
    locations->setUpdating(true);
    // Waits until a position is known. Before that the dot would be missing for want of a
    // position, and the next check would say nothing about the map.
    ASSERT_TRUE(eventually([&] { return controller->userLocation()->location() != nullptr; }));
    auto dotShown = [&] {
        // Kept in a local so that both iterators of the search belong to the same list, also if
        // the layer hands out a copy.
        const auto all = layer->annotations();
        return std::find(all.begin(), all.end(), controller->userLocation()) != all.end();
    };
    EXPECT_FALSE(dotShown()) << "the user is upstairs";

    placeUser("floor-1");
    poll();
    ASSERT_TRUE(eventually([&] { return dotShown(); }));
    EXPECT_TRUE(controller->isShowingUserLocation());
    EXPECT_NEAR(controller->userLocation()->point().x, 100, 0.01);

    placeUser(std::nullopt); // no news from here on
    poll();
    // One poll interval has already passed since the position on this floor came in, so these 285
    // seconds come on top of it. The 10 seconds further down take the age past 300, and the dot
    // leaves at a check and not at the very second.
    clock->advance(285);
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_TRUE(dotShown()) << "under 300 s old at the last check";
    clock->advance(10);
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_FALSE(dotShown()) << "over 300 s old at the next check";
    EXPECT_FALSE(controller->isShowingUserLocation()) << "the check stops with it";
    locations->setUpdating(false);
}

// The tags belong to the location and outlive a map switch; each shows only
// on the map it is on, and comes onto the layer when it moves there.
TEST_F(AnnotationControllerTest, TagsOutliveAMapSwitchAndKeepMovingTheirMarkers) {
    // Asked before the server is started, since that is a node process.
    if (!TagServerProcess::nodeIsAvailable()) GTEST_SKIP() << "node is not installed";
    TagServerProcess tagServer;
    const auto ground = show("floor-1");
    // Must come before the tag manager is used, which is checked for on the next line.
    controller->setShowsTags(true);
    ASSERT_TRUE(controller->tagManager());
    // Set ahead of the subscriptions, so that the stream they need is opened to the test's own
    // server.
    controller->tagManager()->setStreamURL(tagServer.streamURL());
    controller->setTagSubscriptions(
        OVTagManager::Subscriptions{OVDTagLabelSubscription::subscriptionWithIdentifier("label-wheelchairs")});
    ASSERT_TRUE(eventually([&] { return delegate->tagBatches.size() == 1; }))
        << ::testing::PrintToString(tagServer.lines());
    ASSERT_EQ(controller->shownTags().size(), 2u);
    // The pointer is kept for the whole test. Later checks compare it by identity, to prove that
    // the same tag object is updated and not replaced.
    const OVTagPtr wheelchair = controller->shownTags()[0];

    const auto onLayer = [](const std::shared_ptr<OVAnnotationManager>& layer, const OVTagPtr& tag) {
        const auto all = layer->annotations();
        return std::find(all.begin(), all.end(), tag) != all.end();
    };
    EXPECT_TRUE(onLayer(ground, wheelchair));

    // Upstairs: the two known wheelchairs stay known, but are downstairs.
    const auto upstairs = show("floor-2");
    // The filtered tags do not depend on the map, while the shown ones are those on the map in
    // view: 2 and 0 here.
    EXPECT_EQ(controller->filteredTags().size(), 2u);
    EXPECT_TRUE(controller->shownTags().empty()) << "no ground-floor tag on the first floor";
    EXPECT_FALSE(onLayer(upstairs, wheelchair));
    // One comes up the stairs: onto the layer, where the stream puts it.
    tagServer.send("move " + *wheelchair->mac() + " 250 120 floor-2");
    ASSERT_TRUE(eventually([&] { return !delegate->updated.empty(); }));
    EXPECT_EQ(delegate->updated.back(), wheelchair) << "the known tag, not a new one";
    EXPECT_EQ(controller->tags().size(), 2u);
    EXPECT_EQ(controller->shownTags(), std::vector<OVTagPtr>{wheelchair});
    EXPECT_TRUE(onLayer(upstairs, wheelchair));
    // With a manual clock, a marker that takes time to reach its new place would stand still, so a
    // second has to pass before its point is read.
    clock->advance(1);
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_NEAR(wheelchair->point().x, 250, 0.01);
    EXPECT_EQ(wheelchair->location()->mapKey()->identifier(), "floor-2");

    // Back downstairs: only the one that stayed there.
    const auto again = show("floor-1");
    // Ends the test if there is not exactly one tag, so the index below is valid. The layer is a
    // new one for this floor, filled from the tags already known and not taken over from the first
    // visit.
    ASSERT_EQ(controller->shownTags().size(), 1u);
    EXPECT_NE(controller->shownTags()[0], wheelchair);
    EXPECT_FALSE(onLayer(again, wheelchair));
}

} // namespace
