// How the map screen moves the map to annotations and back out, and what it
// puts into the system search index, on the sample location.

#include "Classes/Annotations/OVAnnotationManager.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/Live/OVTag.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchContainerViewController.h"
#include "Platform/SearchIndex/SearchableIndex.h"
#include "Platform/SearchIndex/SearchableItem.h"
#include "Platform/SearchIndex/SearchableItemAttributeSet.h"
#include "Tests/Classes/MapScreen/MapScreenFixture.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using mapscreentests::MapScreenFixture;

namespace {

graphics::Point middleOf(const graphics::Rect& rect) { return {rect.midX(), rect.midY()}; }

class MapScreenZoom : public MapScreenFixture {
protected:
    // Lets a move on the map run to its end.
    void finishMoves() {
        // Compare visible rects only after this: a rect read while a move is still running lies
        // somewhere between its start and its end. Each round is one settle of the fixture.
        for (int i = 0; i < 3; ++i) settle();
    }
    // The placemark of the floor on screen titled `title`, shown or not.
    OVAnnotationPtr onFloor(const std::string& title) const {
        // Searches the annotation manager's list and not the views on the map, which is why a
        // placemark without a visible marker is found too. The cast comes first so that titleOf is
        // asked only about placemarks; a miss is recorded as a failure and returned as null.
        for (const auto& annotation : mapView->annotationManager()->annotations())
            if (std::dynamic_pointer_cast<OVPlacemark>(annotation) && mapscreentests::titleOf(annotation) == title)
                return annotation;
        ADD_FAILURE() << "no placemark " << title << " on the floor";
        return nullptr;
    }
    OVAnnotationPtr placemarkOnFloor2() const {
        // The map_id alone puts it on the other floor. Its point (10, 10) is a valid position, so
        // if the floor were ignored it would pull the centre of a group towards that corner and
        // the tests would notice.
        const foundation::JSON json = {{"id", "204"}, {"map_id", "floor-2"}, {"x", 10}, {"y", 10}};
        return OVPlacemark::placemarkWithJSONApp(json, OVEditorKey::keyWithIdentifier("venue-1"));
    }
};

TEST_F(MapScreenZoom, AGroupIsShownAroundTheMiddleOfTheFloorsPlacemarks) {
    const auto kitchen = onFloor("Kitchen");
    const auto lab = onFloor("Lab");
    const graphics::Point a = kitchen->point(), b = lab->point();
    // With two placemarks the middle is the mean of their points, and the zoom level is the one
    // the map gives for the distance between them: points at (0, 0) and (30, 40) would give the
    // centre (15, 20) and the distance 50.
    const graphics::Point centre{(a.x + b.x) / 2, (a.y + b.y) / 2};
    const double level = mapView->map()->minimumZoomLevelForDistance(std::hypot(a.x - b.x, a.y - b.y));

    screen->zoomToAnnotations({kitchen, lab, placemarkOnFloor2()});
    finishMoves();
    EXPECT_FALSE(screen->zoomTarget());
    const graphics::Rect shown = mapView->visibleMapRect();
    EXPECT_NEAR(middleOf(shown).x, centre.x, 0.5) << "the placemark of the other floor does not count";
    EXPECT_NEAR(middleOf(shown).y, centre.y, 0.5);
    const auto expected = mapView->rectWithCenter(centre, level);
    ASSERT_TRUE(expected);
    EXPECT_NEAR(shown.width(), expected->width(), 1);

    // With a search sheet, one level further out: twice the span.
    screen->setDisplaysSearchSheet(true);
    screen->zoomToAnnotations({kitchen, lab});
    finishMoves();
    // One zoom level doubles the span, so the tolerance is doubled along with the expected width,
    // from 1 to 2.
    EXPECT_NEAR(mapView->visibleMapRect().width(), 2 * expected->width(), 2);
}

TEST_F(MapScreenZoom, NothingOfTheFloorToShowLeavesTheMapWhereItIs) {
    // Any opening move has to be over before the rect is taken, since the comparison at the end is
    // exact and allows no tolerance.
    finishMoves();
    const graphics::Rect before = mapView->visibleMapRect();
    const foundation::JSON tagJSON = {{"mac", "AC233F000001"}, {"map", "floor-1"}, {"x", 1}, {"y", 1}};
    // This tag is on the shown floor, but it is not a placemark, so together with the other
    // floor's placemark it leaves nothing to zoom to. The empty list is then tried as the second
    // way of having nothing.
    const OVAnnotationPtr tag = std::make_shared<OVTag>(tagJSON);
    screen->zoomToAnnotations({placemarkOnFloor2(), tag});
    screen->zoomToAnnotations({});
    // Checked before the moves are run out: a target that was set and cleared again would go
    // unnoticed afterwards.
    EXPECT_FALSE(screen->zoomTarget());
    finishMoves();
    EXPECT_EQ(mapView->visibleMapRect(), before);
}

TEST_F(MapScreenZoom, AZoomKeepsItsTargetUntilItEndsWhenAnotherStartedBeforeIt) {
    const auto kitchen = onFloor("Kitchen");
    const auto lab = onFloor("Lab");
    screen->zoomToAnnotation(kitchen);
    advance(0.5);
    screen->zoomToAnnotation(lab);
    const auto second = screen->zoomTarget();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->point(), lab->point());
    // This brings the clock to 1.1 s after the first zoom began but only 0.6 s after the second,
    // so the first has ended and the second has not. The pending tasks are then run so that the
    // first one's end notice is really delivered before the target is compared.
    advance(0.6); // the first move's end
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_EQ(screen->zoomTarget(), second) << "the first move's end leaves the second's target";
    finishMoves();
    EXPECT_FALSE(screen->zoomTarget());
    EXPECT_NEAR(middleOf(mapView->visibleMapRect()).x, lab->point().x, 0.5);
}

TEST_F(MapScreenZoom, DeselectingZoomsOutOnlyWhenAHighlightIsOutOfView) {
    // Highlights put up no sheet of their own on a screen that keeps a search sheet.
    screen->setDisplaysSearchSheet(true);
    const auto kitchen = onFloor("Kitchen");
    const auto lab = onFloor("Lab");
    mapView->highlightAnnotations({kitchen}, false);
    screen->zoomToAnnotation(lab);
    finishMoves();
    const graphics::Rect close = mapView->visibleMapRect();
    const graphics::Rect floor{{0, 0}, mapView->map()->size()};
    ASSERT_LT(close.width(), floor.width());

    // Highlighting replaces the earlier set, so Kitchen no longer counts and the only highlight
    // left is Lab, which the map has just been centred on.
    mapView->highlightAnnotations({lab}, false);
    finishMoves();
    // The delegate method is called directly with the marker's view; the test needs only the
    // screen's reaction to a deselection, not a real selection beforehand.
    screen->mapViewDidDeselectAnnotationView(*mapView, mapView->viewForAnnotation(lab));
    finishMoves();
    EXPECT_EQ(mapView->visibleMapRect(), close) << "every highlight in view: the map stays";

    mapView->highlightAnnotations({kitchen, lab}, false);
    finishMoves();
    // Zooming to Lab again after highlighting both puts the map back at the close view, where
    // Kitchen is outside; without it the highlighting itself might have left both in view and
    // there would be nothing to zoom out for.
    screen->zoomToAnnotation(lab);
    finishMoves();
    screen->mapViewDidDeselectAnnotationView(*mapView, mapView->viewForAnnotation(lab));
    finishMoves();
    // A lower bound with 1 unit of slack: the visible rect may be wider than the floor when the
    // screen's shape differs from the floor's, so equality would be too strict.
    EXPECT_GE(mapView->visibleMapRect().width(), floor.width() - 1) << "a highlight out of view: the whole floor";
}

TEST_F(MapScreenZoom, HighlightsAreListedInASheetWhenTheScreenKeepsNoSearchSheet) {
    const auto kitchen = onFloor("Kitchen");
    const auto lab = onFloor("Lab");
    mapView->highlightAnnotations({kitchen, lab}, false);
    finishMoves();
    const auto sheet = screen->bottomSheetViewController();
    ASSERT_TRUE(sheet);
    const auto search = std::dynamic_pointer_cast<OVDSheetSearchContainerViewController>(sheet->subViewController());
    ASSERT_TRUE(search);
    EXPECT_TRUE(search->isShowing());
    // A missing result list is replaced by an empty one, so it fails the count of 2 instead of
    // throwing.
    EXPECT_EQ(search->displayedResults().value_or(std::vector<OVDSearchResultDisplayablePtr>{}).size(), 2u);

    // Closing that list clears the highlights it listed.
    sheet->closeAndRemove(true);
    finishMoves();
    EXPECT_TRUE(mapView->highlightedAnnotations().empty());
    EXPECT_FALSE(screen->bottomSheetViewController());
}

// The index works through its calls in order: once a call made now has
// finished, every earlier one has.
void waitForIndexCalls(searchindex::SearchableIndex& index) {
    bool done = false;
    // Deletes an identifier no test stores, so the call changes nothing and serves only as a
    // marker in the queue. The callback writes to the local flag, and the wait keeps that local
    // alive until it is called.
    index.deleteSearchableItemsWithIdentifiers({"(nothing)"}, [&](const foundation::ErrorPtr&) { done = true; });
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return done; }));
}

TEST_F(MapScreenZoom, PlacemarksAreIndexedWithTheirFloorAndBuilding) {
    const auto index = searchindex::SearchableIndex::defaultSearchableIndex();
    const auto kitchen = std::dynamic_pointer_cast<OVPlacemark>(onFloor("Kitchen"));
    const std::string identifier = kitchen->searchItem()->uniqueIdentifier();
    auto homeless = std::make_shared<OVPlacemark>();
    homeless->setKey(OVEditorKey::keyWithIdentifier("999"));

    screen->setShouldIndexAnnotations(false);
    // The default index is shared, so it is emptied first; otherwise an item left from an earlier
    // run could pass for one that was written although indexing is off.
    index->deleteAllSearchableItems();
    screen->indexPlacemarks({kitchen}, *mapView);
    waitForIndexCalls(*index);
    EXPECT_FALSE(index->itemWithIdentifier(identifier)) << "not while the screen does not index";

    // One item that cannot be indexed would fail the whole call.
    screen->setShouldIndexAnnotations(true);
    // Three inputs, one item: Kitchen has its floor and building, the second placemark has only a
    // key, and the third is null. The last two have to be filtered out before the call to the
    // index.
    screen->indexPlacemarks({kitchen, homeless, nullptr}, *mapView);
    waitForIndexCalls(*index);
    const auto item = index->itemWithIdentifier(identifier);
    ASSERT_TRUE(item) << "a placemark without its floor and location is left out, not the call";
    EXPECT_EQ(item->attributeSet()->contentDescription(), "Ground floor - Main building");
}

} // namespace
