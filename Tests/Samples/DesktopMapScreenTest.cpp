// The desktop host's map screen without a window of its own: a placemark's
// sheet filled with the place's details from the sample editor service
// (picture, description, links), a chosen link noted on the event log, and
// the floor control clear of the kit's step cards and notice.

#include "Samples/DesktopHost/DesktopMapScreen.h"
#include "Classes/Core/Model/OVPointAnnotation.h"
#include "Classes/Directions/OVRoute.h"
#include "Classes/Live/OVTag.h"
#include "Classes/MapScreen/Details/OVDMapPlacemarkViewController.h"
#include "Classes/MapSurface/OVMapContentView.h"
#include "Classes/MapView/OVMapControlsView.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Samples/DesktopHost/DesktopPinView.h"
#include "Samples/DesktopHost/DesktopPlacemarkRows.h"
#include "Tests/Classes/Directions/DirectionsTestSupport.h"
#include "Tests/Classes/MapScreen/MapScreenFixture.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "controls/Views/OVAdvisoryNotice.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The desktop screen, its map view's loading also reaching the fixture.
class Screen : public desktop::DesktopMapScreen {
public:
    Screen(std::vector<std::string>& lines, std::shared_ptr<mapviewtests::RecordingMapViewDelegate> host)
        : DesktopMapScreen([&lines](const std::string& line) { lines.push_back(line); }, "venue-1"),
          host_(std::move(host)) {}
    void mapViewDidFinishLoadingMap(OVMapView& mapView) override {
        DesktopMapScreen::mapViewDidFinishLoadingMap(mapView);
        host_->mapViewDidFinishLoadingMap(mapView);
    }
    void mapViewDidLoadPlacemarks(OVMapView& mapView,
                                  const std::optional<std::vector<OVPlacemarkPtr>>& placemarks) override {
        DesktopMapScreen::mapViewDidLoadPlacemarks(mapView, placemarks);
        host_->mapViewDidLoadPlacemarks(mapView, placemarks);
    }

private:
    std::shared_ptr<mapviewtests::RecordingMapViewDelegate> host_;
};

class DesktopMapScreenTest : public mapviewtests::MapViewFixture {
protected:
    DesktopMapScreenTest() { window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 390, 640}); }
    void SetUp() override {
        MapViewFixture::SetUp();
        mapView->removeFromSuperview();
        screen = std::make_shared<Screen>(lines, host);
        window->setRootViewController(screen);
        mapView = screen->mapView();
        show("floor-1");
    }
    void TearDown() override {
        window->setRootViewController(nullptr);
        screen.reset();
        MapViewFixture::TearDown();
    }

    std::vector<std::string> lines;
    std::shared_ptr<Screen> screen;
};

TEST_F(DesktopMapScreenTest, APlacemarksSheetShowsItsPictureDescriptionAndLinks) {
    OVAnnotationPtr meeting;
    for (const auto& annotation : mapView->placemarks())
        if (annotation->name() == "Meeting room") meeting = annotation;
    ASSERT_TRUE(meeting);
    mapView->selectAnnotation(meeting, false);
    settle();
    const auto sheet = screen->bottomSheetViewController();
    ASSERT_TRUE(sheet);
    const auto content = std::dynamic_pointer_cast<OVDMapPlacemarkViewController>(sheet->subViewController());
    ASSERT_TRUE(content);
    const auto rows = std::dynamic_pointer_cast<desktop::DesktopPlacemarkRows>(content->annotationTableDataSource());
    ASSERT_TRUE(rows);
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [&] { return rows->details() && rows->heroImage() && !content->isLoading(); }, std::chrono::seconds(10)));
    settle();
    // The picture, the description and the link.
    ASSERT_EQ(rows->bottomSheetTableData().size(), 3u);
    EXPECT_EQ(rows->details()->linkStubs().size(), 1u);
    EXPECT_EQ(content->annotationTableDataSource()->heroImageContentMode(), ui::ContentMode::ScaleAspectFill)
        << "a widescreen picture fills its row";

    sheet->showAtState(4, true, nullptr);
    settle();
    EXPECT_SNAPSHOT(*picture(), "desktop-meeting-room-sheet", 8);

    content->didSelectRowAtIndexPath(*content->placemarkTable(), {0, 2});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "link https://rooms.orvane.example/meeting-room");
}

// The host's friend and tag stand on the ground floor: the map view drops
// them at a floor switch, and the screen brings them back, with the kit's
// markers of their kinds, when the ground floor does.
TEST_F(DesktopMapScreenTest, HostAnnotationsComeBackWithTheirFloor) {
    const foundation::JSON where = {{"x", 120}, {"y", 80}, {"map_id", "floor-1"}, {"location_id", "venue-1"}};
    foundation::JSON record = {{"mac", "C0:FF:EE:10:00:07"}, {"name", "Microscope"}};
    record["calculations"]["default"] = {{"location", where}, {"timestamp", 0}};
    const auto tag = OVTag::tagWithJSON(record);
    ASSERT_TRUE(tag);
    const auto lockers = std::make_shared<OVPointAnnotation>(graphics::Point{150, 90});
    screen->addHostAnnotation("floor-1", tag, desktop::DesktopMapScreen::Marker::Kit);
    screen->addHostAnnotation("floor-1", lockers);
    const auto shown = [&](const OVAnnotationPtr& annotation) {
        const auto& all = mapView->annotations();
        return std::find(all.begin(), all.end(), annotation) != all.end();
    };
    ASSERT_TRUE(shown(tag) && shown(lockers));

    show("floor-2");
    EXPECT_FALSE(shown(tag) || shown(lockers)) << "not on the first floor";
    show("floor-1");
    EXPECT_TRUE(shown(tag)) << "the tag is back with its floor";
    EXPECT_TRUE(shown(lockers));
    EXPECT_FALSE(std::dynamic_pointer_cast<desktop::DesktopPinView>(mapView->viewForAnnotation(tag)))
        << "the tag keeps the kit's marker";
    EXPECT_TRUE(std::dynamic_pointer_cast<desktop::DesktopPinView>(mapView->viewForAnnotation(lockers)));
}

// At the README's small window: the floor control, at rest 140 points
// down, goes below the step cards and the advisory notice while they reach
// that far, so that a touch on the notice's close button reaches that
// button and leaves the floor list shut.
class DesktopMapScreenSmallWindowTest : public DesktopMapScreenTest {
protected:
    DesktopMapScreenSmallWindowTest() { window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 640, 420}); }
    void SetUp() override {
        DesktopMapScreenTest::SetUp();
        screen->setLevelsControl(control);
        settle();
    }
    graphics::Rect inWindow(const ui::ViewPtr& view) const {
        return view->convertRectToView(view->bounds(), window.get());
    }
    // Where a touch reaches the floor control's button.
    graphics::Rect levelsButtonTouchArea() const {
        const double margin = OVLevelsControl::TouchMargin;
        return inWindow(control->button()).insetBy(-margin, -margin);
    }

    std::shared_ptr<OVLevelsControl> control = OVLevelsControl::create({});
    ui::TouchSynthesis touches{window};
};

TEST_F(DesktopMapScreenSmallWindowTest, TheNoticesCloseButtonIsClearOfTheFloorControl) {
    const auto& controls = mapView->controlsView();
    const auto& notice = controls->advisoryNotice();
    EXPECT_EQ(inWindow(control).minY(), desktop::DesktopMapScreen::LevelsControlTop) << "at rest";

    using directionstests::step;
    mapView->setRoute(directionstests::routeOf({step("floor-1", "60,112,60,100", 1.2, "Head straight"),
                                                step("floor-1", "60,100,350,100", 29, "Turn right")},
                                               directionstests::sentRequest({60, 112}, {350, 100})),
                      true);
    settle();
    ASSERT_TRUE(controls->upperDirectionControlsVisible()) << "the step cards show";
    controls->showAdvisoryNotice("Reorient yourself to the directions line");
    settle();
    ASSERT_EQ(notice->alpha(), 1);

    const graphics::Rect close = inWindow(notice->dismissButton());
    EXPECT_FALSE(levelsButtonTouchArea().intersects(inWindow(notice)))
        << "the floor control's button " << levelsButtonTouchArea().description() << " reaches the notice "
        << inWindow(notice).description();
    EXPECT_GE(inWindow(control).minY(), inWindow(notice).maxY() + desktop::DesktopMapScreen::LevelsControlMargin);
    const graphics::Rect list = inWindow(control);
    const auto& content = controls->contentView();
    EXPECT_LE(list.maxY(), inWindow(content).maxY()) << "the list opens no further than the map";

    const ui::ViewPtr hit = window->hitTest({close.midX(), close.midY()}, nullptr);
    EXPECT_EQ(hit, notice->dismissButton()) << "a touch there reaches " << (hit ? hit->description() : "nothing");
    touches.tap({close.midX(), close.midY()});
    settle();
    EXPECT_FALSE(control->isExpanded()) << "the tap reached the floor control";

    // The notice gone with the route, the control is back where it rests.
    mapView->setRoute(nullptr, true);
    settle();
    EXPECT_EQ(inWindow(control).minY(), desktop::DesktopMapScreen::LevelsControlTop);
}

} // namespace
