// The map screen on the sample location, tapped as a user taps it: a
// placemark brings its details sheet up, another placemark swaps the sheet,
// the map takes it down; what the sheets tell the screen, in order on the
// manual clock.

#include "Tests/Classes/MapScreen/MapScreenFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetAbstractController.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using mapscreentests::titleOf;
using MapScreenSheetsTest = mapscreentests::MapScreenFixture;

TEST_F(MapScreenSheetsTest, APlacemarkBringsItsSheetAnotherSwapsItAndTheMapTakesItDown) {
    EXPECT_SNAPSHOT(*picture(), "map-screen", 8);
    const auto meeting = placemark("Meeting room");
    const auto office = placemark("Office A");
    ASSERT_TRUE(meeting && office);

    touches->tap(markerOf(meeting));
    watchSheets(1);
    EXPECT_EQ(mapView->selectedAnnotation(), meeting);
    EXPECT_EQ(shownDetails(), "Meeting room");
    EXPECT_SNAPSHOT(*picture(), "map-screen-meeting-room-sheet", 8);

    testsupport::LogCapture log;
    screen->events.clear();
    screen->start = foundation::Clock::current()->uptime();
    touches->tap(markerOf(office));
    watchSheets(1.5);
    EXPECT_EQ(mapView->selectedAnnotation(), office);
    EXPECT_EQ(shownDetails(), "Office A");
    // The meeting's sheet goes down first; the office's comes up when it is
    // down, and only then do the meeting sheet's removal notices arrive,
    // changing nothing.
    ASSERT_GE(screen->events.size(), 3u);
    EXPECT_EQ(screen->events.front().substr(6), "will dismiss");
    std::size_t up = 0;
    while (up < screen->events.size() && screen->events[up].find("sheet up") == std::string::npos) ++up;
    ASSERT_LT(up, screen->events.size()) << testing::PrintToString(screen->events);
    EXPECT_EQ(screen->events[up].substr(6), "sheet up Office A");
    for (std::size_t i = up + 1; i < screen->events.size(); ++i)
        EXPECT_EQ(screen->events[i].substr(6), "removed Meeting room") << testing::PrintToString(screen->events);
    // A swap is the screen's normal way: nothing in it is worth a warning.
    for (const auto& message : log.messages()) EXPECT_GT(message->level(), OVLogLevelWarn) << message->message();

    screen->events.clear();
    tap({60, 150});
    watchSheets(1);
    EXPECT_EQ(mapView->selectedAnnotation(), nullptr);
    EXPECT_EQ(screen->bottomSheetViewController(), nullptr);
    ASSERT_EQ(screen->events.size(), 2u) << testing::PrintToString(screen->events);
    EXPECT_EQ(screen->events[0].substr(6), "will dismiss");
    EXPECT_EQ(screen->events[1].substr(6), "removed Office A on screen");
    EXPECT_SNAPSHOT(*picture(), "map-screen", 8);
}

// Asking again for the details already on screen keeps that sheet: it was
// closed and nothing put up, and the removal notice then ended the selection.
TEST_F(MapScreenSheetsTest, AskingForTheDetailsOnScreenAgainKeepsTheSheet) {
    const auto meeting = placemark("Meeting room");
    touches->tap(markerOf(meeting));
    watchSheets(1);
    const auto sheet = screen->bottomSheetViewController();
    ASSERT_TRUE(sheet);

    testsupport::LogCapture log;
    screen->events.clear();
    screen->showBottomSheetForAnnotationView(mapView->viewForAnnotation(meeting));
    watchSheets(1.5);
    EXPECT_EQ(screen->bottomSheetViewController(), sheet);
    EXPECT_TRUE(sheet->parentViewController());
    EXPECT_EQ(mapView->selectedAnnotation(), meeting);
    EXPECT_TRUE(screen->events.empty()) << testing::PrintToString(screen->events);
    EXPECT_EQ(log.countContaining("force removing"), 0u);
}

TEST_F(MapScreenSheetsTest, ClosingTheSheetEndsTheSelection) {
    const auto meeting = placemark("Meeting room");
    touches->tap(markerOf(meeting));
    watchSheets(1);
    const auto content = screen->bottomSheetViewController()->subViewController();
    const auto& close = content->closeButton();
    ASSERT_TRUE(close && !close->isHidden());
    const graphics::Rect bounds = close->bounds();
    touches->tap(close->convertPointToView({bounds.midX(), bounds.midY()}, nullptr));
    watchSheets(1);
    EXPECT_EQ(screen->bottomSheetViewController(), nullptr);
    EXPECT_EQ(mapView->selectedAnnotation(), nullptr);
}

// A chosen marker stands clear of its sheet; the user raises the sheet to
// its next height, over the marker: the map moves the marker clear again.
TEST_F(MapScreenSheetsTest, ASheetRaisedOverItsMarkerHasTheMarkerMovedClear) {
    const auto meeting = placemark("Meeting room");
    mapView->selectAnnotation(meeting, true);
    watchSheets(1);
    const auto sheet = screen->bottomSheetViewController();
    ASSERT_TRUE(sheet);
    // The user drags the map so that the marker stands just above the sheet.
    const double below = sheetTop() - 4 - markerFrame(meeting).maxY();
    touches->drag({60, 150}, {60, 150 + below}, 200);
    settle();
    const graphics::Rect before = markerFrame(meeting);
    ASSERT_LE(before.maxY(), sheetTop());

    sheet->showAtState(3, true, nullptr);
    watchSheets(1.5);
    ASSERT_LT(sheetTop(), before.maxY()) << "the raised sheet reaches over where the marker stood";
    const graphics::Rect after = markerFrame(meeting);
    EXPECT_LE(after.maxY(), sheetTop() + 0.5) << after.description() << " under the sheet from " << sheetTop();
    EXPECT_GE(after.minY(), 0.0);
    EXPECT_EQ(mapView->selectedAnnotation(), meeting);
}

} // namespace
