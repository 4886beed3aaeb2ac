// The map view on the sample location in an offscreen window: set-up, map
// switching between the two floors and the annex, the placemarks of the
// shown floor, refused keys, the viewport and the host's annotations.

#include "Classes/MapView/OVMapView.h"
#include "Classes/Analytics/Base/OVDAnalyticsService.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Annotations/OVNamedMarker.h"
#include "Classes/Annotations/OVPlacemarkAnnotationView.h"
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/Model/OVPointAnnotation.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Classes/Live/OVDTagIdentifierSubscription.h"
#include "Classes/Live/OVDTagLabelSubscription.h"
#include "Classes/Live/OVFriend.h"
#include "Classes/Live/OVTag.h"
#include "Classes/Location/OVLocationController.h"
#include "Classes/Location/OVSimulatedLocationProvider.h"
#include "Classes/MapView/OVAnnotationController.h"
#include "Classes/MapView/OVMapButton.h"
#include "Classes/MapView/OVMapControlsView.h"
#include "Classes/MapView/OVMapLabel.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Location/Environment.h"
#include "Platform/Network/URLError.h"
#include "Platform/UI/Controllers/AlertController.h"
#include "Platform/UI/Layers/Compositor.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Layers/TiledLayer.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Window.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Tests/Classes/MapView/MapViewFixture.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "Tests/Support/TagServerProcess.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// The map events the map view tracked.
class MapEvents : public foundation::Object, public OVDAnalyticsService {
public:
    std::string identifier() const override { return "map-view-test"; }
    // Globals and domains have no bearing on the count, so both setters drop what they are given.
    void setGlobal(OVDAnalyticsGlobal, const std::optional<std::string>&) override {}
    void setDomain(OVDAnalyticsDomain) override {}
    void track(const OVDAnalyticsEventPtr& event) override {
        // Adds the result of the comparison: 1 for an event of the map collection, 0 for one of
        // another, so events of other kinds reaching this service do not disturb the tests.
        count += event->collection() == OVDAnalyticsCollectionMap;
    }
    int count = 0;
};

using MapViewTest = mapviewtests::MapViewFixture;

TEST_F(MapViewTest, SetUpHasControlsButNoSurfaceUntilTheFirstMap) {
    EXPECT_FALSE(mapView->contentView());
    EXPECT_FALSE(mapView->map());
    EXPECT_FALSE(mapView->isMapLoaded());
    EXPECT_TRUE(mapView->controlsView());
    EXPECT_TRUE(mapView->showsUserLocation());
    EXPECT_TRUE(mapView->disableDebugMenu());
    EXPECT_TRUE(mapView->highlightedAnnotations().empty());
    // Without a surface there is nothing to measure, and the answer is an empty rectangle rather
    // than a failure.
    EXPECT_EQ(mapView->visibleMapRect(), graphics::Rect{});
    bool completed = false;
    // Asks for an animated move, yet the completion has run by the time the call returns. A caller
    // that waits for it is not left hanging when no map is set.
    mapView->setVisibleMapRect({0, 0, 100, 100}, true, [&] { completed = true; });
    EXPECT_TRUE(completed) << "no surface yet: the completion still runs";
    EXPECT_TRUE(mapView->locationController()->updating()) << "in a window, showing the user";
}

// A missing resource bundle reaches the host from create(), as an
// exception whose reason names the folder and where it was looked for, not
// later out of the run loop; the kit goes on as before once it is put right.
TEST_F(MapViewTest, AMissingBundleComesFromCreateAndSaysWhereItWasLookedFor) {
    testsupport::TemporaryDirectory host;
    // The path names a bundle that is not created in the fresh directory, so the lookup must fail
    // there. The memory warning follows so that resources held from earlier tests do not hide the
    // missing bundle.
    foundation::Bundle::setKitResourcesPath(host.file("no.bundle"));
    OVResources::didReceiveMemoryWarning();
    try {
        OVMapView::create(window->bounds());
        FAIL() << "a host without the bundle must hear of it from create()";
    } catch (const foundation::Exception& e) {
        EXPECT_EQ(e.name(), foundation::InternalInconsistencyException);
        // Looks for a part of the reason, since the test cares about the folder named and not
        // about the rest of the wording.
        EXPECT_NE(e.reason().find("Looked in:\n  " + host.file("no.bundle")), std::string::npos) << e.reason();
    }
    // The path goes back first and the warning second, in the same order as above, so that the
    // next lookup finds the real bundle. The path is shared by the whole process, and later tests
    // depend on it as well.
    testsupport::useKitResources();
    OVResources::didReceiveMemoryWarning();
    EXPECT_TRUE(OVMapView::create(window->bounds()));
}

TEST_F(MapViewTest, SwitchesBetweenTheFloorsAndToTheAnnexEachWithItsPlacemarks) {
    // The map is loaded (can be moved) once its floor plan is on screen,
    // as the delegate hears it finished loading; its record comes first.
    mapView->setMapKey(map("floor-1"));
    // Latched from inside the wait below: the state "record there, map not loaded" passes while
    // the run loop turns and could not be seen any more once the wait is over.
    bool recordFirst = false;
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [&] {
            recordFirst = recordFirst || (mapView->map() && !mapView->isMapLoaded());
            // Waits for both reports, because the floor plan and the placemarks arrive on their
            // own and either may be last. The time limit turns a lost report into a failure
            // instead of an endless wait.
            return host->finished > 0 && !host->placemarkLoads.empty();
        },
        std::chrono::seconds(20)));
    EXPECT_TRUE(mapView->isMapLoaded());
    EXPECT_TRUE(recordFirst);
    settle();
    EXPECT_EQ(host->starts, 1);
    // The two numbers differ by design: the floor has 19 placemarks, and 18 markers are counted
    // for them.
    EXPECT_EQ(placemarkMarkers(), 18u);
    EXPECT_EQ(mapView->placemarks().size(), 19u);
    ASSERT_TRUE(mapView->map());
    EXPECT_EQ(*mapView->map()->name(), "Ground floor");
    EXPECT_FALSE(mapView->controlsView()->showsLoadingIndicator());
    EXPECT_SNAPSHOT(*picture(), "map_view_ground_floor", 8);

    show("floor-2");
    EXPECT_EQ(placemarkMarkers(), 16u);
    EXPECT_EQ(*mapView->map()->name(), "First floor");
    EXPECT_SNAPSHOT(*picture(), "map_view_first_floor", 8);

    show("annex-1");
    EXPECT_EQ(placemarkMarkers(), 5u);
    // The host's counter runs through the whole test: one start each for floor-1, floor-2 and
    // annex-1. Setting the annex again below must leave it at 3.
    EXPECT_EQ(host->starts, 3);
    EXPECT_TRUE(host->failures.empty());
    EXPECT_TRUE(host->placemarksLeftOut.empty()) << "every placemark of each floor is in";

    // The same key again: nothing at all.
    mapView->setMapKey(map("annex-1"));
    EXPECT_EQ(host->starts, 3);
}

// Placemarks left out by the kit's own bound are told to the host right
// after those loaded: a page that links to itself is read once, its
// placemarks show, and the host hears the bound. A page longer than the kit
// reads (4 MiB) is refused as it arrives: the placemarks of the pages before
// it show (none when it is the first), and the host hears that bound too. A
// second page that fails leaves none shown, and the host hears only that:
// no bound left placemarks out. The bound counts the bytes as inflated: a
// page compressed to a few kilobytes is refused all the same, and one of
// exactly 4 MiB is read.
TEST_F(MapViewTest, PlacemarksLeftOutByABoundAreToldAfterThoseLoaded) {
    // What the server sends when the second page is asked for. The first page is an ordinary one
    // unless firstTooLong is set or the page links to itself.
    enum class Page { linkingToItself, failing, tooLong, ofTheBound };
    struct Case {
        std::string name;
        // Neighbouring cases take turns between two floors, because setting the key already shown
        // does nothing and the case would load no page at all.
        std::string floor;
        bool firstTooLong;
        Page second;
        // The server sends the ground floor's placemarks whatever floor is asked for, so 19 and 18
        // hold on floor-2 too. Where two pages are read, both list the same 19, and the count
        // stays 19, not 38.
        std::size_t loaded, markers;
        // The error code that the host must be given. Zero can stand for "nothing told" because no
        // case expects it as a code.
        long told;         // 0: nothing told
        bool gzip = false; // the pages sent compressed
    };
    // The code tells apart why reading stopped. The last case shows it: a page of exactly the
    // bound ends with the bad-response code, which comes from following its link to itself, so it
    // was read. Had it been refused, the code would be the one for excess length.
    const Case cases[] = {
        {"a page linking to itself", "floor-1", false, Page::linkingToItself, 19, 18, net::URLErrorBadServerResponse},
        {"a failed second page", "floor-2", false, Page::failing, 0, 0, 0},
        {"a first page over 4 MiB", "floor-1", true, Page::tooLong, 0, 0, net::URLErrorDataLengthExceedsMaximum},
        {"a second page over 4 MiB", "floor-2", false, Page::tooLong, 19, 18, net::URLErrorDataLengthExceedsMaximum},
        {"a second page over 4 MiB compressed", "floor-1", false, Page::tooLong, 19, 18,
         net::URLErrorDataLengthExceedsMaximum, true},
        // Read, it links to itself.
        {"a second page of 4 MiB", "floor-2", false, Page::ofTheBound, 19, 18, net::URLErrorBadServerResponse},
    };
    nlohmann::json groundFloor = nlohmann::json::array();
    // The lookup has a default, so a placemark without a map is passed over instead of raising an
    // exception.
    for (const auto& placemark : service.placemarksEndpoint().placemarks())
        if (placemark.value("map", "") == "floor-1") groundFloor.push_back(placemark);
    // Without a leading slash, because it is joined to the base address in the links; the route
    // for the server adds the slash itself.
    const std::string path = "api/locations/venue-1/placemarks";
    // Spaces after the page: still a page of placemarks, but a long one.
    const std::string overTheBound(OVEditorRequestManager::kMaximumListPageBytes, ' ');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // By value: the map view may ask again as the test ends.
        service.server().on("GET", "/" + path, [this, c, groundFloor, path, overTheBound](const auto& request) {
            // The first request carries no page number, so it counts as the first page. Other
            // requests are told apart by the "page=2" that this handler writes into its own links.
            const bool second = request.query.find("page=2") != std::string::npos;
            if (second && c.second == Page::failing)
                return samples::Reply{.status = 404, .body = R"({"detail": "Not found."})"};
            // A page linking to itself repeats the query it was asked with, so even the first page
            // does so and a second is not requested. In the other cases the first page leads to
            // page 2, and page 2, if read, names itself again.
            const std::string next = c.second == Page::linkingToItself ? request.query : "map=floor-1&page=2";
            const std::string page =
                nlohmann::json{{"results", groundFloor}, {"next", service.baseURL() + path + "?" + next}}.dump();
            const bool tooLong = second ? c.second == Page::tooLong : c.firstTooLong;
            // Padded so that the length comes out at exactly the bound: a page of 5,000 bytes
            // would get the bound less 5,000 spaces. This relies on the page being shorter than
            // the bound, as the unsigned subtraction would wrap otherwise.
            if (second && c.second == Page::ofTheBound)
                return samples::Reply{.body = page + std::string(overTheBound.size() - page.size(), ' ')};
            // The added spaces alone fill the bound, so the page exceeds it by its own length.
            // Spaces after a JSON value keep it valid, so length is the one reason to refuse it.
            // Such a long run of spaces also compresses to very little.
            return samples::Reply{.body = tooLong ? page + overTheBound : page, .gzip = c.gzip};
        });
        // The host collects reports across all cases, so each case measures the growth from here
        // and not the total.
        const std::size_t toldBefore = host->placemarksLeftOut.size();
        show(c.floor);
        EXPECT_EQ(host->placemarkLoads.back(), c.loaded);
        EXPECT_EQ(placemarkMarkers(), c.markers);
        if (!c.told) {
            EXPECT_EQ(host->placemarksLeftOut.size(), toldBefore) << "a failed page is no bound's doing";
            continue;
        }
        // An ASSERT, because the lines below read the last element and must not do so when nothing
        // was added.
        ASSERT_EQ(host->placemarksLeftOut.size(), toldBefore + 1) << "once, after the load";
        ASSERT_TRUE(host->placemarksLeftOut.back());
        EXPECT_EQ(host->placemarksLeftOut.back()->domain(), net::URLErrorDomain);
        EXPECT_EQ(host->placemarksLeftOut.back()->code(), c.told);
    }
}

// The frames, in the window, of the controls that float over the map and show.
std::vector<std::pair<std::string, graphics::Rect>> shownControls(const OVMapControlsView& controls,
                                                                  const ui::View& window) {
    // Some of these views may be null or hidden, depending on the map shown. The names are there
    // for the failure messages.
    const std::vector<std::pair<std::string, ui::ViewPtr>> named{
        {"watermark", controls.watermark()},
        {"map-levels strip", controls.mapSegmentedControls()},
        {"map label", controls.mapLabel()},
        {"overview button", controls.overviewButton()},
        {"accessible-routes button", controls.accessibleButton()}};
    std::vector<std::pair<std::string, graphics::Rect>> shown;
    // The null test has to come first. Views that are hidden or all but transparent cannot cover a
    // marker, so they are left out. Each frame is converted to window coordinates, since the
    // controls and markers lie in different parents and could not be compared otherwise.
    for (const auto& [name, view] : named)
        if (view && !view->isHidden() && view->alpha() >= 0.01)
            shown.emplace_back(name, view->convertRectToView(view->bounds(), &window));
    return shown;
}

// A class of its own because a parameterised suite needs one. It adds just the floor's identifier
// to the map view fixture.
class MapViewFirstZoomTest : public MapViewTest, public testing::WithParamInterface<const char*> {};

// Shown whole, a floor keeps every marker it shows, labels included,
// inside the view and out from under the controls floating over it.
TEST_P(MapViewFirstZoomTest, EveryMarkerIsInsideTheViewAndClearOfTheControls) {
    show(GetParam());
    const graphics::Rect view = mapView->convertRectToView(mapView->bounds(), window.get());
    const auto controls = shownControls(*mapView->controlsView(), *window);
    // Stops the test if too few controls were found: with an empty list the overlap check below
    // would pass without having compared anything.
    ASSERT_GE(controls.size(), 3u) << "the watermark, the strip and the map label show";
    std::size_t markers = 0;
    for (const auto& entry : mapView->annotationManager()->visibleEntries()) {
        const auto& marker = entry->view();
        // An entry can be visible to the manager without having a view yet, and a faded marker is
        // no more in the way than a faded control. Neither is checked or counted.
        if (!marker || marker->alpha() < 0.01) continue;
        ++markers;
        // The title can be absent on two levels, so both are tested before it is read. It is used
        // for the messages alone.
        const auto named = entry->annotation()->title();
        const std::string title = named && *named ? **named : "(untitled)";
        // The bounds are converted, not just the marker's position, so a label belonging to the
        // marker's bounds is covered by both checks.
        const graphics::Rect frame = marker->convertRectToView(marker->bounds(), window.get());
        EXPECT_TRUE(view.containsRect(frame)) << title << " at " << frame.description() << " leaves the view";
        for (const auto& [name, control] : controls)
            EXPECT_FALSE(frame.intersects(control)) << title << " lies under the " << name;
    }
    // The counterpart of the check on the controls: a floor without visible markers would get
    // through the loop unharmed.
    EXPECT_GE(markers, 3u) << "the floor's markers show";
}

INSTANTIATE_TEST_SUITE_P(EveryFloor, MapViewFirstZoomTest, testing::Values("floor-1", "floor-2", "annex-1"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             // Test names may hold letters, digits and underscores but no hyphens,
                             // so "floor-1" becomes "floor1". The results must also differ from
                             // each other, which they do for these three.
                             std::erase(name, '-');
                             return name;
                         });

TEST_F(MapViewTest, AKeyOfAnotherLocationIsRefusedAndTheShownMapStays) {
    show("floor-1");
    // Compared again after the refusal. The same object shows that no new surface was made, which
    // an equal map key alone would not prove.
    const auto before = mapView->contentView();
    // The identifier equals that of the shown floor and just the location differs. A check that
    // compared identifiers alone would take this key for the one already shown and let it pass
    // silently.
    EXPECT_THROW(mapView->setMapKey(OVEditorKey::keyForMap("floor-1", std::string("venue-2"))), foundation::Exception);
    EXPECT_EQ(mapView->mapKey()->identifier(), "floor-1");
    // The parent has to be looked at too, because the refused key has the same identifier, and the
    // line above would hold even if it had been kept.
    EXPECT_EQ(mapView->mapKey()->parent()->identifier(), "venue-1") << "the refused key is not kept";
    EXPECT_EQ(mapView->contentView(), before);
    EXPECT_THROW(mapView->setMapKey(OVEditorKey::keyWithIdentifier(std::string("no-parent"))), foundation::Exception);
    // A null key is refused with an exception like the others; it does not clear the map.
    EXPECT_THROW(mapView->setMapKey(nullptr), foundation::Exception);
    // A retry with a good key goes through.
    show("floor-2");
    EXPECT_EQ(mapView->mapKey()->identifier(), "floor-2");
}

TEST_F(MapViewTest, HostAnnotationsAndTheViewportBelongToTheShownMap) {
    show("floor-1");
    auto pin = std::make_shared<OVPointAnnotation>();
    pin->setPoint({200, 100});
    mapView->addAnnotation(pin);
    // A null annotation is ignored, so the count below is 1 and not 2.
    mapView->addAnnotation(nullptr);
    EXPECT_EQ(mapView->annotations().size(), 1u);
    mapView->selectAnnotation(pin, false);
    EXPECT_EQ(mapView->selectedAnnotation(), pin);
    EXPECT_EQ(mapView->selectedAnnotations().size(), 1u);
    // An empty list means "deselect everything", not "deselect nothing".
    mapView->deselectAnnotations({}, false);
    EXPECT_FALSE(mapView->selectedAnnotation());

    bool moved = false;
    // Without animation the move is finished when the call returns, completion included, so the
    // results can be read without waiting.
    mapView->setVisibleMapRect({100, 50, 100, 100}, 0.5, false, [&] { moved = true; });
    EXPECT_TRUE(moved);
    EXPECT_NEAR(mapView->rotationAngle(), 0.5, 1e-6);
    EXPECT_GT(mapView->zoomScale(), 0);
    // The short form takes no angle and works as if 0 had been given, so a rotation of 0.5 is lost
    // and not kept.
    mapView->setVisibleMapRect({100, 50, 100, 100});
    EXPECT_NEAR(mapView->rotationAngle(), 0, 1e-6) << "setVisibleMapRect turns the map back";

    show("floor-2");
    // Adding, selecting and removing belong to the surface of one map. A host that wants its pin
    // on the next floor has to add it again.
    EXPECT_TRUE(mapView->annotations().empty()) << "host annotations do not carry over";
    EXPECT_FALSE(mapView->selectedAnnotation());
}

TEST_F(MapViewTest, HighlightsAndTheDefaultMarkerOfEachKind) {
    show("floor-1");
    const auto placemarks = mapView->placemarks();
    // Guards the three elements read next.
    ASSERT_GE(placemarks.size(), 3u);
    const std::vector<OVAnnotationPtr> three{placemarks[0], placemarks[1], placemarks[2]};
    mapView->highlightAnnotations(three, false);
    settle();
    EXPECT_EQ(mapView->highlightedAnnotations().size(), 3u);
    ASSERT_FALSE(host->highlighted.empty()) << "the delegate hears of the highlights";
    // Deselecting one annotation also takes it out of the highlighted set, so 3 become 2, while
    // the others keep their highlight. An empty list, by contrast, would clear everything.
    mapView->deselectAnnotations({placemarks[0]}, false);
    EXPECT_EQ(mapView->highlightedAnnotations().size(), 2u);

    // Names the default marker by its reuse identifier. A null view becomes "none", so annotations
    // without a default can be checked in the same way as the others.
    auto identifierOf = [&](const OVAnnotationPtr& annotation) {
        const auto view = mapView->defaultViewForAnnotation(annotation);
        return view ? view->reuseIdentifier() : std::string("none");
    };
    // The hardware address is the one field given, which is enough for a tag to be made and to get
    // its marker.
    auto tag = OVTag::tagWithJSON({{"mac", "AC233F000001"}});
    EXPECT_EQ(identifierOf(placemarks[3]), "OVPlacemark");
    EXPECT_EQ(identifierOf(std::make_shared<OVFriend>()), "OVFriend");
    EXPECT_EQ(identifierOf(tag), "OVTag");
    EXPECT_EQ(identifierOf(mapView->userLocation()), "OVUserLocation");
    EXPECT_EQ(identifierOf(std::make_shared<OVPointAnnotation>()), "none") << "the host supplies its own";
}

// Selected and highlighted markers are brought to the front as the markers
// are laid out; that must not ask for the next layout pass, or the map is
// drawn again at every frame while anything is selected.
TEST_F(MapViewTest, TheMapHoldsStillWithMarkersSelectedAndHighlighted) {
    show("floor-1");
    const auto placemarks = mapView->placemarks();
    ASSERT_GE(placemarks.size(), 4u);
    mapView->highlightAnnotations({placemarks[0], placemarks[1]}, false);
    // Selecting a placemark makes the map view ask its host for a controller for the detail sheet,
    // and it raises an exception when there is none. The controller need not be on screen for this
    // test.
    host->sheetController = std::make_shared<ui::ViewController>();
    mapView->selectAnnotation(placemarks[2], false);
    settle();
    ui::Compositor compositor(2);
    // The first drawing asks for the tiles of the map, the drained queue makes them, and the
    // second drawing puts them on screen. Without these steps, late tiles would count as new
    // frames in the loop below.
    compositor.renderView(*window);
    ui::TiledLayer::drainTileQueue();
    settle();
    compositor.renderView(*window);
    // The baseline, read after everything still outstanding has been drawn.
    const std::size_t drawn = compositor.framesDrawn();
    for (int frame = 0; frame < 5; ++frame) {
        // Each round does what one turn of the display would: time moves on, pending tasks run,
        // the layout is brought up to date and the window is offered for drawing. If the layout
        // asked for another pass, damage would show up here.
        advance(1.0 / 60);
        foundation::RunLoop::main().runPendingTasks();
        window->layoutIfNeeded();
        compositor.renderView(*window);
    }
    // The window was offered five times, yet the count must not move: it rises for frames really
    // drawn, and a window without damage gives none.
    EXPECT_EQ(compositor.framesDrawn(), drawn) << "last damage " << compositor.lastDamage().description();
}

TEST_F(MapViewTest, TheMapEventIsTrackedWhetherOrNotTheHostListensForTheLoad) {
    const auto events = std::make_shared<MapEvents>();
    OVDAnalyticsManager::sharedManager()->add(events);
    // Leaves the loading callbacks at their defaults, so it stands for a host that takes no
    // interest in them.
    struct Quiet : OVMapViewDelegate {
        void mapPickerDidPickMap(const OVMapPtr&) override {}
    };
    // Held in a local because the map view does not keep its delegate alive.
    const auto quiet = std::make_shared<Quiet>();
    mapView->setDelegate(quiet);
    mapView->setMapKey(map("floor-1"));
    // Checked without waiting: the event is tracked during setMapKey itself, long before the floor
    // plan arrives.
    EXPECT_EQ(events->count, 1);
    mapView->setDelegate(host);
    mapView->setMapKey(map("floor-2"));
    EXPECT_EQ(events->count, 2);
    // One start and not two, because the first map was set while the quiet delegate was in place.
    // The event count above rose for both.
    EXPECT_EQ(host->starts, 1);
}

TEST_F(MapViewTest, TheNoLocationAlertOffersSettingsOnlyWhenTheyCanHelp) {
    const auto root = std::make_shared<ui::ViewController>();
    // Alerts are presented on the window's root controller, where the helper below looks for them.
    window->setRootViewController(root);
    auto presentedActions = [&]() -> std::size_t {
        // Returns 0 when no alert is up. An alert found is dismissed before returning, so that the
        // next call starts with a free controller and cannot count the previous alert again.
        settle(); // the alert's presentation runs to its end
        const auto alert = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
        const std::size_t count = alert ? alert->actions().size() : 0;
        if (alert) alert->dismissViewControllerAnimated(false, nullptr);
        settle();
        EXPECT_FALSE(root->presentedViewController());
        return count;
    };
    const auto plain = foundation::Error::make("test", 1, foundation::JSON{{"NSLocalizedDescription", "No beacons"}});
    // Differs from the plain error in the entry saying that the settings can help. That entry, and
    // not the code or the text, is what brings the second button.
    const auto settings = foundation::Error::make(
        "test", 2, foundation::JSON{{"NSLocalizedDescription", "Location is off"}, {"canBeResolvedInSettings", 1}});
    // With alerts turned off the error is swallowed: no alert now, and none is made up for later
    // when they are turned on again.
    mapView->setShowsLocationAlerts(false);
    mapView->showNoLocationAlertWithError(plain);
    EXPECT_EQ(presentedActions(), 0u);
    mapView->setShowsLocationAlerts(true);
    mapView->showNoLocationAlertWithError(plain);
    EXPECT_EQ(presentedActions(), 1u) << "OK only";
    mapView->showNoLocationAlertWithError(settings);
    EXPECT_EQ(presentedActions(), 2u) << "OK and Settings";
}

TEST_F(MapViewTest, StoredAndForwardedPropertiesBeforeAndAfterAMap) {
    mapView->setLongPressMap([](ui::GestureRecognizerState, graphics::Point) {});
    // The handler is lost, not kept for later: it lives in the surface, and setting it before the
    // first map has no effect.
    EXPECT_FALSE(mapView->longPressMap()) << "no surface to hold it";
    mapView->controlsView()->setShowsWatermark(false);
    // The controls view holds what shows at the moment, the map view what the host wants. Changing
    // the first leaves the second alone, which is how the watermark can return after a selection.
    EXPECT_TRUE(mapView->showsWatermark()) << "the map view's own setting";
    // Without a check the item counts as off and shows its second title.
    mapView->addDebugItem(OVMapViewDebugItem::debugItemWithEnabledTitle("On", "Off", nullptr, nullptr));
    mapView->addDebugItems({OVMapViewDebugItem::debugItemWithEnabledTitle(
        "A", "B", [] { return true; }, nullptr)});
    ASSERT_EQ(mapView->debugItems().size(), 2u);
    EXPECT_EQ(mapView->debugItems()[0]->title(), "Off");
    EXPECT_EQ(mapView->debugItems()[1]->title(), "A") << "the check decides";
    mapView->resetDebugItems();
    EXPECT_TRUE(mapView->debugItems().empty());

    show("floor-1");
    // Set again after the floor is shown, now that there is a surface to hold it. The next floor
    // brings a new surface, so hosts have to set the handler after every change of map.
    mapView->setLongPressMap([](ui::GestureRecognizerState, graphics::Point) {});
    EXPECT_TRUE(mapView->longPressMap());
    show("floor-2");
    EXPECT_FALSE(mapView->longPressMap()) << "a new surface starts without one";

    const auto other = OVLocationController::create();
    const auto before = mapView->locationController();
    mapView->setLocationController(other);
    // The map view hands the controller on to each part that holds one. If one were left out, it
    // would go on following the old controller's location.
    EXPECT_EQ(mapView->annotationController()->locationController(), other);
    EXPECT_EQ(mapView->routeController()->locationController(), other);
    EXPECT_EQ(mapView->controlsView()->locationController(), other);
    EXPECT_NE(before, other);
}

// The ground floor live: the wheelchairs from the npm tag server and the
// user's dot from the simulated provider, on the map view.
TEST_F(MapViewTest, TagsAndTheUsersDotOnTheShownFloor) {
    if (!testsupport::TagServerProcess::nodeIsAvailable()) GTEST_SKIP() << "node is not installed";
    // The server runs for as long as this object lives, so it stays up until the end of the test.
    testsupport::TagServerProcess tagServer;
    // The same position for each poll, on the shown floor, so that the user's dot belongs on this
    // map and does not move between runs.
    service.server().on("GET", "/api/devices/simulated_location", [](const samples::RecordedRequest&) {
        return samples::Reply{.body = foundation::JSON{{"x", 150}, {"y", 100}, {"map_id", "floor-1"}}.dump()};
    });
    auto config = std::make_shared<OVConfig>();
    config->setApplicationToken("sample-token");
    config->setLocationProviderKind(OVLocationProviderKindSimulated);
    Orvane::configure(config);
    // Sends the kit's requests to the sample service, where the simulated position above is
    // answered.
    OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL()));

    show("floor-1");
    mapView->setShowsTags(true);
    mapView->annotationController()->tagManager()->setStreamURL(tagServer.streamURL());
    // A list of label subscriptions is taken; a mixed one is refused whole.
    // The projector is upstairs: it arrives, but stays off the ground floor.
    const auto wheelchairs = OVDTagLabelSubscription::subscriptionWithIdentifier("label-wheelchairs");
    mapView->setTagSubscriptions({wheelchairs, OVDTagLabelSubscription::subscriptionWithIdentifier("label-pumps"),
                                  OVDTagLabelSubscription::subscriptionWithIdentifier("label-projectors")});
    ASSERT_TRUE(mapView->tagSubscriptions());
    EXPECT_EQ(mapView->tagSubscriptions()->size(), 3u);
    // One subscription by label and one by identifier. If this list were taken, or just its first
    // entry, the size below would be 2 or 1 and not 3.
    mapView->setTagSubscriptions(
        {wheelchairs, OVDTagIdentifierSubscription::subscriptionWithIdentifier("AC233F000004")});
    EXPECT_EQ(mapView->tagSubscriptions()->size(), 3u) << "the mixed list is refused";
    // Waits for the filtered tags, not the shown ones: 4 arrive, and 3 of them lie on this floor.
    // Waiting for 3 shown tags would not prove that the projector was received and then held back.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [&] { return mapView->annotationController()->filteredTags().size() == 4; }, std::chrono::seconds(10)))
        << "the three tags of the ground floor and the projector upstairs did not arrive";
    EXPECT_EQ(mapView->annotationController()->shownTags().size(), 3u);

    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [&] {
            // Held in a local so that both ends of the search come from the same list.
            const auto all = mapView->annotationManager()->annotations();
            return std::find(all.begin(), all.end(), mapView->userLocation()) != all.end();
        },
        std::chrono::seconds(10)))
        << "the user's dot on the ground floor";
    settle();
    // A tag's pin stands above the icon of a room's marker it meets, and
    // the room's name above the pin.
    struct Shown {
        std::string name;
        graphics::Rect frame;
        // The depth of the marker itself, and next to it that of its name part. They are kept
        // apart because a pin has to fit between the two.
        double z;
        double nameZ;
    };
    std::vector<Shown> pins, rooms;
    for (const auto& entry : mapView->annotationManager()->visibleEntries()) {
        const auto& marker = entry->view();
        if (!marker || marker->alpha() < 0.01) continue;
        const graphics::Rect frame = marker->convertRectToView(marker->bounds(), window.get());
        const double z = marker->layer()->zPosition();
        const ui::ViewPtr name = OVNamedMarker::namePartOf(marker.get());
        // A marker without a separate name part counts its own depth for both, so the record is
        // complete whatever the kind of marker.
        const double nameZ = name ? name->layer()->zPosition() : z;
        // Sorted by the type of the annotation. An entry that is neither a tag nor a placemark,
        // such as the user's dot, goes into neither list.
        if (const auto tag = std::dynamic_pointer_cast<OVTag>(entry->annotation()))
            pins.push_back({tag->name().value_or(""), frame, z, nameZ});
        if (const auto room = std::dynamic_pointer_cast<OVPlacemark>(entry->annotation()))
            rooms.push_back({room->name(), frame, z, nameZ});
    }
    // Also makes sure that the loop below has pins to look at.
    EXPECT_EQ(pins.size(), 3u);
    // The order matters just where two markers meet, so pairs lying apart are skipped. For a
    // meeting pair the depths must run: room icon, pin, room name.
    for (const auto& pin : pins)
        for (const auto& room : rooms)
            if (pin.frame.intersects(room.frame)) {
                EXPECT_LT(room.z, pin.z) << pin.name << " lies under the icon of " << room.name;
                EXPECT_GT(room.nameZ, pin.z) << pin.name << " lies over the name of " << room.name;
            }
    EXPECT_SNAPSHOT(*picture(), "map_view_ground_floor_live", 8);
    // Turned off while the tag server is still running, since the server goes away with the test's
    // locals.
    mapView->setShowsTags(false);
}

TEST_F(MapViewTest, AProviderChangeIsReportedOnceAndNeverForTheFirstLocation) {
    // A new object for each call, with nothing set but the provider type, so a report can come
    // from the type alone and not from a changed position.
    auto from = [](OVLocationProviderType type) {
        auto location = std::make_shared<OVLocation>();
        location->setProviderType(type);
        return location;
    };
    // The first location has no predecessor to differ from, and the second has the same type, so
    // neither is a change.
    mapView->locationControllerDidUpdateLocation(*mapView->locationController(), from(2));
    mapView->locationControllerDidUpdateLocation(*mapView->locationController(), from(2));
    EXPECT_TRUE(host->providerChanges.empty());
    mapView->locationControllerDidUpdateLocation(*mapView->locationController(), from(1));
    // The pair holds the old type first and the new one second: from 2 to 1.
    EXPECT_EQ(host->providerChanges, (std::vector<std::pair<std::int64_t, std::int64_t>>{{2, 1}}));
    EXPECT_EQ(mapView->previousProviderType(), 1);
}

TEST_F(MapViewTest, ASelectionHidesTheWatermarkUnlessItLeadsToAnotherMap) {
    // The desk gets a detail sheet, for which the map view needs a controller from its host.
    // Without one the selection would end in an exception before the watermark could be checked.
    host->sheetController = std::make_shared<ui::ViewController>();
    show("floor-1");
    auto stairs = std::make_shared<OVPlacemark>(map("floor-1"), graphics::Point{10, 90});
    stairs->setRelatedMapKey(map("floor-2"));
    auto desk = std::make_shared<OVPlacemark>(map("floor-1"), graphics::Point{150, 40});
    const auto controller = mapView->annotationController();
    // Goes through the controller's own delegate, which is held weakly and so has to be locked.
    // This also shows that the map view is wired up as that delegate. Neither placemark has to be
    // on the map.
    controller->delegate().lock()->annotationControllerDidSelectAnnotationView(
        *controller, std::make_shared<OVPlacemarkAnnotationView>(stairs, "OVPlacemark"));
    EXPECT_TRUE(mapView->controlsView()->showsWatermark()) << "the stairs lead to another map";
    controller->delegate().lock()->annotationControllerDidSelectAnnotationView(
        *controller, std::make_shared<OVPlacemarkAnnotationView>(desk, "OVPlacemark"));
    EXPECT_FALSE(mapView->controlsView()->showsWatermark());
    // No view is passed: the watermark comes back without the map view needing to know which
    // marker was deselected.
    controller->delegate().lock()->annotationControllerDidDeselectAnnotationView(*controller, nullptr);
    EXPECT_TRUE(mapView->controlsView()->showsWatermark()) << "back to the host's setting";
}

TEST_F(MapViewTest, TheFollowedTagTakesTheMapAlongOnceAndOnlyWithinTheLocation) {
    show("floor-1");
    mapView->setShowsTags(true);
    // No tag server is started in this test, so the tag moves by nothing but the updates made by
    // hand below.
    mapView->annotationController()->tagManager()->setStreamURL(
        "http://127.0.0.1:9/streams/v1beta1/tracking/websocket");
    // A single subscription by identifier, for the same tag that the updates carry: this is the
    // tag the map follows.
    mapView->setTagSubscriptions({OVDTagIdentifierSubscription::subscriptionWithIdentifier("AC233F000004")});
    auto projectorOn = [](const std::string& app, const std::string& map) {
        // Builds the nested form in which a tag's position arrives. The coordinates stay the same,
        // so the updates differ in location and map alone.
        return OVTag::tagWithJSON(
            {{"mac", "AC233F000004"},
             {"calculations",
              {{"default", {{"location", {{"x", 270}, {"y", 60}, {"map_id", map}, {"location_id", app}}}}}}}});
    };
    const auto controller = mapView->annotationController();
    auto update = [&](const OVTagPtr& tag) {
        controller->delegate().lock()->annotationControllerDidUpdateTag(*controller, tag);
    };
    update(projectorOn("venue-1", "floor-2"));
    EXPECT_EQ(mapView->mapKey()->identifier(), "floor-1") << "not allowed yet";
    mapView->setAllowMapChangeOnTagMapKeyMismatch(true);
    // Being refused does not use up the permission: the next update succeeds without it being
    // given again.
    update(projectorOn("venue-2", "floor-9"));
    EXPECT_EQ(mapView->mapKey()->identifier(), "floor-1") << "a map of another location is no place to follow";
    update(projectorOn("venue-1", "floor-2"));
    EXPECT_EQ(mapView->mapKey()->identifier(), "floor-2");
    // The change has spent the permission, so the tag's way back to floor-1 below leaves the user
    // on floor-2. A host that wants to go on following has to allow it anew.
    EXPECT_FALSE(mapView->allowMapChangeOnTagMapKeyMismatch()) << "once";
    update(projectorOn("venue-1", "floor-1"));
    EXPECT_EQ(mapView->mapKey()->identifier(), "floor-2");
    mapView->setShowsTags(false);
}

// The location button: on another floor the map goes there; on the shown
// floor it scrolls; a host that handles the button gets nothing done; a
// location on no map leaves the map as it is.
TEST_F(MapViewTest, TheLocationButtonGoesToTheUsersFloorOrScrollsToTheUser) {
    // Replies by value: a poll still under way when the test ends finds no
    // state of the test's own.
    auto placeUser = [&](const std::optional<std::string>& mapID) {
        foundation::JSON here = {{"x", 300}, {"y", 60}};
        // Without an identifier the entry is left out altogether, which is how a position on no
        // map is sent.
        if (mapID) here["map_id"] = *mapID;
        service.server().reply("GET", "/api/devices/simulated_location", samples::Reply{.body = here.dump()});
    };
    // Placed upstairs before the location provider is configured, so the very first position
    // already lies on another floor than the one shown.
    placeUser("floor-2");
    auto config = std::make_shared<OVConfig>();
    config->setLocationProviderKind(OVLocationProviderKindSimulated);
    Orvane::configure(config);
    OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL()));
    show("floor-1");
    const auto locations = mapView->locationController();
    auto locationOn = [&](const std::optional<std::string>& mapID) {
        placeUser(mapID);
        // The wait compares pointers, not coordinates, because the position stays the same and
        // just the map changes. A new object means that a poll has come back with the new reply.
        const auto before = locations->location();
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] {
            // Moves the clock along on each try, so that the next poll falls due without real
            // waiting.
            advance(0.5);
            return locations->location() != before;
        }));
        return locations->location();
    };
    auto press = [&](const OVLocationPtr& location) {
        mapView->mapControlsViewShowLocation(*mapView->controlsView(), location);
    };
    // There is no location until the first poll is answered, and pressing with a null one would
    // test something else.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return locations->location() != nullptr; }));

    host->respondsToLocationButton = false;
    // The same location is pressed twice, with just the host's answer changed in between. The
    // different outcome therefore comes from that answer and not from where the user is.
    press(locations->location());
    EXPECT_EQ(mapView->mapKey()->identifier(), "floor-1") << "the host handles the button";
    host->respondsToLocationButton = true;
    press(locations->location());
    EXPECT_EQ(mapView->mapKey()->identifier(), "floor-2") << "the user is upstairs";

    press(locationOn(std::nullopt));
    EXPECT_EQ(mapView->mapKey()->identifier(), "floor-2") << "a location on no map switches nothing";
}

} // namespace
