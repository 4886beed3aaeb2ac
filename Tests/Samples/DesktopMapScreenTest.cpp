// The desktop host's map screen without a window of its own: a placemark's
// sheet filled with the place's details from the sample editor service
// (picture, description, links), a chosen link noted on the event log, and
// the ground floor's room names while tags move, and the floor control clear
// of the kit's step cards and notice.

#include "Samples/DesktopHost/DesktopMapScreen.h"
#include "Classes/Annotations/OVNamedMarker.h"
#include "Classes/Core/Model/OVMovingAnnotation.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/Model/OVPointAnnotation.h"
#include "Classes/Directions/OVRoute.h"
#include "Classes/Live/OVTag.h"
#include "Classes/MapScreen/Details/OVDMapPlacemarkViewController.h"
#include "Classes/MapSurface/OVMapContentView.h"
#include "Classes/MapView/OVMapControlsView.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Samples/DesktopHost/DesktopPinView.h"
#include "Samples/DesktopHost/DesktopPlacemarkRows.h"
#include "Samples/DesktopHost/DesktopScene.h"
#include "Tests/Classes/Directions/DirectionsTestSupport.h"
#include "Tests/Classes/MapScreen/MapScreenFixture.h"
#include "Tests/Samples/RecordingDesktopScreen.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "controls/Views/OVAdvisoryNotice.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

using Screen = desktoptests::RecordingDesktopScreen;

class DesktopMapScreenTest : public mapviewtests::MapViewFixture {
protected:
    explicit DesktopMapScreenTest(graphics::Size size = {390, 640}) {
        window = std::make_shared<ui::Window>(graphics::Rect{{0, 0}, size});
    }
    void SetUp() override {
        MapViewFixture::SetUp();
        mapView->removeFromSuperview();
        screen = std::make_shared<Screen>([this](const std::string& line) { lines.push_back(line); }, host);
        beforeLoading();
        window->setRootViewController(screen);
        mapView = screen->mapView();
        show("floor-1");
    }
    void TearDown() override {
        window->setRootViewController(nullptr);
        screen.reset();
        MapViewFixture::TearDown();
    }
    // What a fixture sets on the screen before its view loads.
    virtual void beforeLoading() {}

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

// The desktop window's two sizes: 1024 × 720 at 1x and 640 × 420 at 2x.
struct WindowSize {
    graphics::Size size;
    double scale;
};

// The ground floor as the desktop host shows it, with the sample location's
// tags going round their loops as the host's tag feed moves them (1.5 m
// about their places, once in 20 s), and the host's own annotations as its
// scene adds them: a friend in the open space, the parcel lockers and the
// microscope in the lab.
class RoomNamesWhileTagsMove : public DesktopMapScreenTest, public testing::WithParamInterface<WindowSize> {
protected:
    static constexpr double kLoopMetres = 1.5;
    static constexpr double kLoopSeconds = 20;

    RoomNamesWhileTagsMove() : DesktopMapScreenTest(GetParam().size) { display_->setScale(GetParam().scale); }

    // The names of the rooms whose markers show.
    std::set<std::string> shownNames() const {
        std::set<std::string> names;
        for (const auto& entry : mapView->annotationManager()->visibleEntries()) {
            const auto room = std::dynamic_pointer_cast<OVPlacemark>(entry->annotation());
            if (room && entry->view() && entry->view()->layer()->opacity() > 0.5) names.insert(room->name());
        }
        return names;
    }
    void addLiveMarkers() {
        desktop::DesktopScene::addSampleAnnotations(*screen, service);
        for (const auto& annotation : mapView->annotations()) {
            if (std::dynamic_pointer_cast<OVMovingAnnotation>(annotation)) live_.push_back(annotation);
            if (annotation->title().value_or(std::nullopt) == "Parcel lockers") lockers_ = annotation;
        }
        ASSERT_EQ(live_.size(), 2u) << "the scene's friend and microscope";
        ASSERT_TRUE(lockers_) << "the scene's parcel lockers";
        // Each of the location's tags, the upstairs ones too, turns the
        // feed's phase on.
        double phase = 0;
        for (const auto& tag : service.building().tags()) {
            phase += 1.7;
            if (tag.value("map", "") != "floor-1") continue;
            moving_.push_back({addTag(tag.value("mac", ""), tag.value("name", ""), {}), tag.value("x", 0.0),
                               tag.value("y", 0.0), phase});
        }
        ASSERT_EQ(moving_.size(), 3u);
    }
    OVTagPtr addTag(const std::string& mac, const std::string& name, graphics::Point at) {
        const foundation::JSON location = {{"x", at.x}, {"y", at.y}, {"map_id", "floor-1"}, {"location_id", "venue-1"}};
        auto tag = OVTag::tagWithJSON({{"mac", mac},
                                       {"name", name},
                                       {"calculations", {{"default", {{"location", location}, {"timestamp", 0}}}}}});
        live_.push_back(tag);
        screen->addHostAnnotation("floor-1", tag, desktop::DesktopMapScreen::Marker::Kit);
        return tag;
    }
    // Where the feed puts each moving tag at `seconds`.
    void moveTags(double seconds) {
        for (const auto& moving : moving_) {
            const double angle = 2 * std::numbers::pi * seconds / kLoopSeconds + moving.phase;
            moving.tag->setPoint({(moving.x + kLoopMetres * std::cos(angle)) * kUnits,
                                  (moving.y + kLoopMetres * std::sin(angle)) * kUnits});
        }
    }
    // Each live marker shows over the icon of every shown room's marker its
    // frame meets, and that room's name over it; a tap on its centre hits it.
    void expectLiveMarkersBetweenIconsAndNames(double seconds) const {
        auto& manager = *mapView->annotationManager();
        for (const auto& annotation : live_) {
            const auto marker = manager.viewForAnnotation(annotation);
            if (!marker || !(marker->layer()->opacity() > 0)) continue;
            const std::string name = annotation->title().value_or(std::nullopt).value_or("?");
            const auto hit = manager.annotationAtPoint(marker->center(), false);
            EXPECT_EQ(hit, marker) << name << " not hit at its centre at " << seconds << " s";
            for (const auto& room : manager.visibleEntries()) {
                const auto placemark = std::dynamic_pointer_cast<OVPlacemark>(room->annotation());
                if (!placemark || !room->view() || !marker->frame().intersects(room->view()->frame())) continue;
                EXPECT_GT(marker->layer()->zPosition(), room->view()->layer()->zPosition())
                    << name << " under the icon of " << placemark->name() << " at " << seconds << " s";
                const ui::ViewPtr roomName = OVNamedMarker::namePartOf(room->view().get());
                ASSERT_TRUE(roomName);
                EXPECT_GT(roomName->layer()->zPosition(), marker->layer()->zPosition())
                    << placemark->name() << "'s name under " << name << " at " << seconds << " s";
            }
        }
    }

    static constexpr double kUnits = samples::SampleBuilding::UnitsPerMeter;
    struct Moving {
        OVTagPtr tag;
        double x, y; // the loop's centre, metres
        double phase;
    };
    graphics::Screen::Scope display_;
    std::vector<Moving> moving_;
    std::vector<OVAnnotationPtr> live_;
    OVAnnotationPtr lockers_;
};

// For a minute of moving tags the names that show are those that show
// without any live marker, every moment: no name comes and goes.
TEST_P(RoomNamesWhileTagsMove, TheSameNamesShowForAMinute) {
    const std::set<std::string> alone = shownNames();
    ASSERT_GE(alone.size(), 8u) << "the ground floor's room names at this size";
    addLiveMarkers();
    settle();
    std::size_t fewest = alone.size(), changes = 0;
    std::set<std::string> before = shownNames();
    for (double seconds = 0; seconds <= 60; seconds += 0.5) {
        moveTags(seconds);
        advance(0.5);
        foundation::RunLoop::main().runPendingTasks();
        window->layoutIfNeeded();
        const std::set<std::string> now = shownNames();
        EXPECT_EQ(now, alone) << "at " << seconds << " s";
        fewest = std::min(fewest, now.size());
        changes += now != before;
        before = now;
        expectLiveMarkersBetweenIconsAndNames(seconds);
    }
    EXPECT_EQ(fewest, alone.size());
    EXPECT_EQ(changes, 0u) << alone.size() << " names alone, as few as " << fewest << " with the tags";
}

// The sample host's own point (the parcel lockers), where its scene puts
// it, stands where its pin meets no shown room's marker, at rest and
// zoomed in on it twice.
TEST_P(RoomNamesWhileTagsMove, TheHostsOwnPointCoversNoName) {
    addLiveMarkers();
    settle();
    auto& manager = *mapView->annotationManager();
    for (const double zoom : {1.0, 2.0, 4.0}) {
        if (zoom > 1) {
            const graphics::Size size = mapView->visibleMapRect().size;
            const graphics::Point at = lockers_->point();
            mapView->setVisibleMapRect(
                {at.x - size.width / 4, at.y - size.height / 4, size.width / 2, size.height / 2});
            settle();
        }
        const auto pin = manager.viewForAnnotation(lockers_);
        ASSERT_TRUE(pin && pin->layer()->opacity() > 0) << "the lockers' pin shows at zoom " << zoom;
        for (const auto& room : manager.visibleEntries()) {
            const auto placemark = std::dynamic_pointer_cast<OVPlacemark>(room->annotation());
            if (!placemark || !room->view() || !(room->view()->layer()->opacity() > 0)) continue;
            EXPECT_FALSE(pin->frame().intersects(room->view()->frame()))
                << "the lockers cover " << placemark->name() << " at " << zoom << " times the rest";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DesktopWindow, RoomNamesWhileTagsMove,
                         testing::Values(WindowSize{{1024, 720}, 1}, WindowSize{{640, 420}, 2}),
                         [](const testing::TestParamInfo<WindowSize>& info) {
                             return info.param.scale == 1 ? std::string("At1x") : std::string("At2x");
                         });

// At the README's small window: the floor control, at rest 140 points
// down, goes below the step cards and the advisory notice while they reach
// that far, so that a touch on the notice's close button reaches that
// button and leaves the floor list shut.
class DesktopMapScreenSmallWindowTest : public DesktopMapScreenTest {
protected:
    DesktopMapScreenSmallWindowTest() : DesktopMapScreenTest({640, 420}) {}
    void SetUp() override {
        DesktopMapScreenTest::SetUp();
        // Made once the kit's resources are in place, with its images.
        control = OVLevelsControl::create({});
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

    std::shared_ptr<OVLevelsControl> control;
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
    const double belowTheCards = inWindow(control).minY();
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
    // Closed with its cross, the notice takes its band along: the control
    // is back where it stands below the cards.
    EXPECT_EQ(inWindow(notice).height(), 0);
    EXPECT_EQ(inWindow(control).minY(), belowTheCards);

    // The notice gone with the route, the control is back where it rests.
    mapView->setRoute(nullptr, true);
    settle();
    EXPECT_EQ(inWindow(control).minY(), desktop::DesktopMapScreen::LevelsControlTop);
}

// A floor chosen from the open list closes it: the next click reaches the map.
TEST_F(DesktopMapScreenSmallWindowTest, ChoosingAFloorClosesTheList) {
    control->setDelegate(screen);
    control->setMaps({mapView->map()});
    control->setExpanded(true, false);
    settle();
    // The row chosen, as the list's table tells it.
    control->didSelectRowAtIndexPath(*control->tableView(), ui::IndexPath::forRow(0, 0));
    settle();
    ASSERT_NE(std::find(lines.begin(), lines.end(), "level chosen " + mapView->map()->key()->identifier()), lines.end())
        << "the row was not chosen";
    EXPECT_FALSE(control->isExpanded());
    EXPECT_FALSE(control->cancelRecognizer()->isEnabled()) << "a click on the map would only close the list";
}

// The floor list opened over the search sheet, let go at mid height by the
// user, in the desktop window's two sizes: in the small one the sheet's top
// lies above the list's rows. The open list lies above the sheet: a tap on
// each row chooses its floor, the sheet staying as it was and its search
// field taking no focus. Closed, the control lies beneath the sheets again.
class FloorListOverTheSheet : public DesktopMapScreenTest, public testing::WithParamInterface<WindowSize> {
protected:
    FloorListOverTheSheet() : DesktopMapScreenTest(GetParam().size) { display_->setScale(GetParam().scale); }
    // As the desktop host's scene has it: the search sheet on the map the
    // screen loads with, and the floor control, which loads that map's floors.
    void beforeLoading() override {
        screen->setDisplaysSearchSheet(true);
        screen->mapView()->setMapKey(map("floor-1"));
        control = OVLevelsControl::create({});
        control->setDelegate(screen);
        screen->setLevelsControl(control);
    }
    graphics::Point centreOf(const ui::View& view) const {
        const graphics::Rect bounds = view.bounds();
        return view.convertPointToView({bounds.midX(), bounds.midY()}, window.get());
    }
    double sheetTop() const {
        return screen->bottomSheetViewController()->view()->convertPointToView({0, 0}, window.get()).y;
    }
    bool chosen(const std::string& floor) const {
        return std::find(lines.begin(), lines.end(), "level chosen " + floor) != lines.end();
    }

    graphics::Screen::Scope display_;
    std::shared_ptr<OVLevelsControl> control;
    ui::TouchSynthesis touches{window};
};

TEST_P(FloorListOverTheSheet, EachRowChoosesItsFloorOverTheSheet) {
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return control->maps().size() == 2; }, EventDeadline))
        << "the floor control never had the building's two floors";
    const auto sheet = screen->bottomSheetViewController();
    ASSERT_TRUE(sheet && sheet->isViewLoaded()) << "the search sheet is up";
    const double width = window->bounds().width();
    touches.drag({width / 2, sheetTop() + 8}, {width / 2, window->bounds().height() / 2}, 150);
    settle();
    ASSERT_EQ(sheet->currentState(), 3) << "the sheet let go at mid height, its top at " << sheetTop();
    const double top = sheetTop();

    const auto& table = control->tableView();
    for (const auto& [row, floor] : {std::pair{1, "floor-2"}, std::pair{0, "floor-1"}}) {
        SCOPED_TRACE(floor);
        touches.tap(centreOf(*control->button()));
        settle();
        ASSERT_TRUE(control->isExpanded()) << "the list opened";
        const graphics::Rect rect = table->convertRectToView(table->rectForRowAtIndexPath({0, row}), window.get());
        const graphics::Point centre{rect.midX(), rect.midY()};
        const ui::ViewPtr hit = window->hitTest(centre, nullptr);
        EXPECT_TRUE(hit && hit->isDescendantOfView(*table))
            << "a touch on the row at " << centre.description() << " (the sheet's top at " << top << ") reaches "
            << (hit ? hit->description() : "nothing");
        touches.tap(centre);
        settle();
        EXPECT_TRUE(chosen(floor)) << "the row at " << centre.description() << " chose no floor";
        EXPECT_FALSE(control->isExpanded());
        EXPECT_EQ(sheet->currentState(), 3) << "the tap moved the sheet";
        EXPECT_NEAR(sheetTop(), top, 0.5);
        EXPECT_EQ(window->firstResponder(), nullptr) << "the tap gave the focus to the sheet's search field";
        waitForPlan(*mapView);
        settle();
    }

    // Raised over the closed control, the sheet takes a touch on its button.
    sheet->showAtState(4, false, nullptr);
    settle();
    const graphics::Point button = centreOf(*control->button());
    ASSERT_GT(button.y, sheetTop()) << "the raised sheet covers the floor control";
    const ui::ViewPtr hit = window->hitTest(button, nullptr);
    EXPECT_TRUE(hit && hit->isDescendantOfView(*sheet->view()))
        << "a touch on the covered button at " << button.description() << " reaches "
        << (hit ? hit->description() : "nothing");
}

INSTANTIATE_TEST_SUITE_P(DesktopWindow, FloorListOverTheSheet,
                         testing::Values(WindowSize{{1024, 720}, 1}, WindowSize{{640, 420}, 2}),
                         [](const testing::TestParamInfo<WindowSize>& info) {
                             return info.param.scale == 1 ? std::string("At1x") : std::string("At2x");
                         });

} // namespace
