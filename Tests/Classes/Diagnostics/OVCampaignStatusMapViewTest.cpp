// The campaign status map: the colour of a region state and the disc of a
// signal strength, and the map itself over the sample location's ground
// floor, framing one beacon and drawing it with no campaign manager
// running.

#include "Classes/Diagnostics/OVCampaignStatusMapView.h"
#include "Classes/Diagnostics/OVListHeaderSection.h"
#include "Classes/Diagnostics/OVListSection.h"
#include "Classes/Diagnostics/OVMapSection.h"
#include "Classes/Diagnostics/OVMapSectionCell.h"
#include "Classes/MapSurface/OVPathRenderer.h"
#include "EmbeddedLibs/LYPageLayout/LYPageViewController.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Tests/Classes/MapView/MapViewFixture.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace {

// Both mappings are static, so they are checked by plain calls with no map or window. The cases
// include the values where the result changes or stays level.
TEST(CampaignStatusMap, TheDotFollowsTheRegionStateAndTheDiscTheSignal) {
    struct StateCase {
        std::int64_t state;
        graphics::Color colour;
    };
    // State 7 is none of the three listed first and comes out yellow like 0, so an unrecognised
    // state reads as unknown and not as red or green.
    for (const auto& c : {StateCase{0, graphics::Color::yellow()}, StateCase{1, graphics::Color::green()},
                          StateCase{2, graphics::Color::red()}, StateCase{7, graphics::Color::yellow()}}) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(OVCampaignStatusMapView::colourForState(c.state), c.colour);
    }
    struct SignalCase {
        double rssi;
        double metres;
    };
    // The radius moves in steps: -20 still gives no disc, while -21 and -53 give the same 2.716 m,
    // and the weaker -70 widens it to 9.074 m. A reading of 0 gives a radius of 0 as well.
    for (const auto& c : {SignalCase{0, 0}, SignalCase{-5, 0}, SignalCase{-20, 0}, SignalCase{-21, 2.716},
                          SignalCase{-53, 2.716}, SignalCase{-70, 9.074}}) {
        SCOPED_TRACE(c.rssi);
        EXPECT_NEAR(OVCampaignStatusMapView::discRadiusMetres(c.rssi), c.metres, 0.001);
    }
}

// Puts a status map into the base fixture's window in place of that fixture's own map view, and
// prepares a beacon on the sample floor without handing it over. Each test decides when the beacon
// is set, so the load starts under its control.
class CampaignStatusMapOnTheSampleFloor : public mapviewtests::MapViewFixture {
protected:
    void SetUp() override {
        MapViewFixture::SetUp();
        mapView->removeFromSuperview();
        // The view is 390 points wide and 200 high, so its height is the shorter side, which
        // matters where the framing is measured.
        statusMap = OVCampaignStatusMapView::create({0, 50, 390, 200});
        window->addSubview(statusMap);
        beacon = std::make_shared<OVBeacon>();
        beacon->setMapKey(map("floor-1"));
        beacon->setPoint({200, 100});
        // The upper 16 bits hold 7 and the lower 16 bits hold 1, the pair that the page below
        // writes as "Beacon 7/1".
        beacon->setMajorMinorNumber(0x00070001);
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the status map leaves the window and is released
        // before the base fixture takes down what it was built on.
        statusMap->removeFromSuperview();
        statusMap.reset();
        MapViewFixture::TearDown();
    }
    std::shared_ptr<OVCampaignStatusMapView> statusMap;
    OVBeaconPtr beacon;
};

// The beacon's floor loads and the map frames a 20 m square around it; with
// no campaign manager the dot is yellow and there is no disc. The same
// beacon again changes nothing; no beacon takes both shapes away.
TEST_F(CampaignStatusMapOnTheSampleFloor, FramesTheBeaconAndDrawsItsState) {
    statusMap->setBeacon(beacon);
    const auto& shown = statusMap->mapView();
    EXPECT_FALSE(shown->isUserInteractionEnabled());
    // Setting the beacon only starts the load, so the run loop has to turn until the floor is
    // there. The wait is an ASSERT because the framing and overlays below mean nothing without a
    // loaded map.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return shown->isMapLoaded(); }, std::chrono::seconds(20)));
    settle();
    const graphics::Rect visible = shown->visibleMapRect();
    EXPECT_TRUE(visible.containsPoint(beacon->point())) << visible.description();
    // The floor has 10 map units to the metre, so 20 m is 200 units. Only the shorter side is that
    // long: the view is wider than it is high and shows more ground to the sides.
    EXPECT_NEAR(std::min(visible.width(), visible.height()), 200, 1) << visible.description();
    // The disc's overlay is on the map even though there is no signal; it is only drawn with no
    // width.
    ASSERT_EQ(shown->overlays().size(), 2u);
    EXPECT_EQ(shown->overlays().front(), statusMap->rssiOverlay()) << "the disc lies under the dot";
    const auto dot = shown->rendererForOverlay(statusMap->beaconOverlay());
    ASSERT_TRUE(dot && dot->path());
    EXPECT_EQ(dot->fillColor(), graphics::Color::yellow());
    // 0.7 m is 7 map units, and twice that across makes 14.
    EXPECT_NEAR(dot->path()->boundingBox().width(), 14, 0.01) << "0.7 m each way";
    const auto disc = shown->rendererForOverlay(statusMap->rssiOverlay());
    ASSERT_TRUE(disc && disc->path());
    EXPECT_NEAR(disc->path()->boundingBox().width(), 0, 0.01);
    const ui::Renderer renderer(2);
    // The first rendering gets the map's tiles queued and the drain finishes them, so the second
    // rendering, the one compared, has its tiles drawn.
    renderer.renderView(*statusMap);
    ui::TiledLayer::drainTileQueue();
    EXPECT_SNAPSHOT(*renderer.renderView(*statusMap), "campaign-status-map-unknown", 8);

    // Setting the same beacon again must not add a second pair, which would make four overlays.
    statusMap->setBeacon(beacon);
    EXPECT_EQ(shown->overlays().size(), 2u);
    statusMap->setBeacon(nullptr);
    EXPECT_TRUE(shown->overlays().empty());
}

// A page of a beacon as the campaign diagnostics show it: a header, rows
// and the beacon's map band, which keeps its map when the page reloads
// with the same beacon.
TEST_F(CampaignStatusMapOnTheSampleFloor, AMapBandOnAPage) {
    struct BeaconPage : LYPage {
        // Each call builds new section objects, so the band can survive a reload only because the
        // map sections compare their beacons, not because the section itself is the same.
        std::vector<LYSectionPtr> sections() override {
            return {std::make_shared<OVListHeaderSection>("Beacon 7/1"),
                    std::make_shared<OVListSection>("Region", "Unknown"),
                    std::make_shared<OVListSection>("Signal", "No reading"), std::make_shared<OVMapSection>(beacon)};
        }
        std::optional<std::string> title() const override { return "Entrance beacon"; }
        // A local struct cannot reach the fixture's members, so the test hands the beacon over,
        // and does so before the controller asks for the sections.
        OVBeaconPtr beacon;
    };
    statusMap->removeFromSuperview();
    window->setFrame({0, 0, 390, 460});
    auto page = std::make_shared<BeaconPage>();
    page->beacon = beacon;
    const auto controller = LYPageViewController::create(page);
    window->setRootViewController(ui::NavigationController::create(controller));
    settle();
    // The map band is the fourth section, index 3, after the header and the two rows. The window
    // was made 460 points high and the cell is looked up only after settling, when the page has
    // been laid out.
    const auto band = std::dynamic_pointer_cast<OVMapSectionCell>(
        controller->collectionView()->cellForItemAtIndexPath(ui::IndexPath::forItem(0, 3)));
    ASSERT_TRUE(band);
    EXPECT_EQ(band->bounds().height(), 200);
    const auto& shown = band->mapView()->mapView();
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return shown->isMapLoaded(); }, std::chrono::seconds(20)));
    settle();
    page->delegate()->pageDidUpdate(*page);
    settle();
    // This compares pointers: the very same cell must still be there, and with it the map it has
    // already loaded.
    EXPECT_EQ(band, std::dynamic_pointer_cast<OVMapSectionCell>(
                        controller->collectionView()->cellForItemAtIndexPath(ui::IndexPath::forItem(0, 3))))
        << "the same beacon keeps its band";
    const ui::Renderer renderer(2);
    renderer.renderView(*window);
    ui::TiledLayer::drainTileQueue();
    EXPECT_SNAPSHOT(*renderer.renderView(*window), "diagnostics-beacon-page", 8);
    // Takes the page off the window before TearDown, which expects to deal with the status map
    // alone.
    window->setRootViewController(nullptr);
}

} // namespace
