// The map screen that keeps a search sheet: the sheet comes up with the
// screen, comes back after other sheets, and what the user picks in it is
// shown on the map.

#include "Classes/Core/Model/OVPlacemarkResult.h"
#include "Classes/MapScreen/OVDMapPlacemarkViewController.h"
#include "Classes/MapScreen/OVDSheetSearchContainerViewController.h"
#include "Tests/Classes/MapScreen/MapScreenFixture.h"
#include "Tests/Classes/MapScreen/SampleSearchResults.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using mapscreentests::MapScreenFixture;
using mapscreentests::RecordingScreen;
using Results = std::vector<OVDSearchResultDisplayablePtr>;

namespace {

class MapScreenSearchSheet : public MapScreenFixture {
protected:
    std::shared_ptr<RecordingScreen> makeScreen() override {
        auto made = std::make_shared<RecordingScreen>();
        made->setDisplaysSearchSheet(true);
        // The map is known when the view loads, as with createWithEditorKey.
        made->mapView()->setMapKey(map("floor-1"));
        return made;
    }
    void SetUp() override {
        MapScreenFixture::SetUp();
        settle();
    }
    std::shared_ptr<OVDSheetSearchContainerViewController> searchSheet() const {
        const auto sheet = screen->bottomSheetViewController();
        return sheet ? std::dynamic_pointer_cast<OVDSheetSearchContainerViewController>(sheet->subViewController())
                     : nullptr;
    }
    OVAnnotationPtr onFloor(const std::string& title) const {
        for (const auto& annotation : mapView->annotationManager()->annotations())
            if (std::dynamic_pointer_cast<OVPlacemark>(annotation) && mapscreentests::titleOf(annotation) == title)
                return annotation;
        ADD_FAILURE() << "no placemark " << title;
        return nullptr;
    }
};

TEST_F(MapScreenSearchSheet, TheSearchSheetComesUpWithTheScreenAndBackAfterADetailsSheet) {
    const auto first = searchSheet();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isShowing());
    EXPECT_EQ(first->resultsTableViewController()->dataSource()->selectedMapKey()->identifier(), "floor-1");
    EXPECT_DOUBLE_EQ(mapView->controlsView()->bottomContentInset(),
                     OVDSheetSearchContainerViewController::minimumHeightForTraitCollection(screen->traitCollection()));

    const auto meeting = placemark("Meeting room");
    tap(markerOf(meeting));
    watchSheets(2);
    EXPECT_EQ(shownDetails(), "Meeting room");
    screen->bottomSheetViewController()->closeAndRemove(true);
    watchSheets(2);
    const auto back = searchSheet();
    ASSERT_TRUE(back) << "the search sheet comes back";
    EXPECT_NE(back, first);
}

TEST_F(MapScreenSearchSheet, SeveralResultsAreHighlightedOnceTheSheetHasMovedNoneClearsThem) {
    const auto sheet = searchSheet();
    ASSERT_TRUE(sheet);
    const auto kitchen = std::dynamic_pointer_cast<OVPlacemark>(onFloor("Kitchen"));
    const auto lab = std::dynamic_pointer_cast<OVPlacemark>(onFloor("Lab"));
    testsupport::LogCapture log;
    const Results chosen = {kitchen, std::make_shared<OVPlacemarkResult>(), lab};
    EXPECT_TRUE(screen->sheetSearchDidSelectResults(*sheet, chosen, OVDSheetSearchResultTypeCategory));
    EXPECT_TRUE(mapView->highlightedAnnotations().empty()) << "not before the sheet has moved";
    watchSheets(2);
    EXPECT_EQ(screen->bottomSheetViewController()->currentState(), 2);
    EXPECT_EQ(mapView->highlightedAnnotations().size(), 2u);

    EXPECT_TRUE(screen->sheetSearchDidSelectResults(*sheet, {}, OVDSheetSearchResultTypeResult));
    settle();
    EXPECT_TRUE(mapView->highlightedAnnotations().empty());
}

TEST_F(MapScreenSearchSheet, OneResultOnTheFloorIsShownWithItsDetails) {
    const auto sheet = searchSheet();
    ASSERT_TRUE(sheet);
    const auto meeting = placemark("Meeting room");
    EXPECT_TRUE(screen->sheetSearchDidSelectResults(*sheet, {std::dynamic_pointer_cast<OVPlacemark>(meeting)},
                                                    OVDSheetSearchResultTypeResult));
    watchSheets(3);
    EXPECT_TRUE(mapscreentests::titleOf(mapView->selectedAnnotation()) == "Meeting room");
    EXPECT_EQ(shownDetails(), "Meeting room") << "its details replace the search sheet";

    struct Stranger : foundation::Object, OVDSearchResultDisplayable {
        OVEditorKeyPtr key() const override { return nullptr; }
        std::string searchTitleText() const override { return "?"; }
        graphics::ImagePtr searchIcon() const override { return nullptr; }
        graphics::Color searchIconFillColor() const override { return graphics::Color::white(); }
        graphics::Color searchIconTintColor() const override { return graphics::Color::white(); }
        std::optional<std::string> mapKeyIdentifier() const override { return std::nullopt; }
    };
    testsupport::LogCapture log;
    EXPECT_FALSE(
        screen->sheetSearchDidSelectResults(*sheet, {std::make_shared<Stranger>()}, OVDSheetSearchResultTypeResult));
    EXPECT_EQ(log.countContaining("unsupported search result:"), 1u);
}

} // namespace
