// The desktop host's map screen without a window of its own: a placemark's
// sheet filled with the place's details from the sample editor service
// (picture, description, links), and a chosen link noted on the event log.

#include "Samples/DesktopHost/DesktopMapScreen.h"
#include "Classes/MapScreen/OVDMapPlacemarkViewController.h"
#include "Samples/DesktopHost/DesktopPlacemarkRows.h"
#include "Tests/Classes/MapScreen/MapScreenFixture.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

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

} // namespace
