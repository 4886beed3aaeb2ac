// The placemark details sheet on the map screen: its picture loaded from the
// sample editor service into the host's data source, the directions tap,
// the table fading in as the sheet grows; the plain data source's hero
// image row.

#include "Classes/MapScreen/Details/OVDMapPlacemarkViewController.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/MapScreen/Details/OVDBottomSheetDetailsDataSource.h"
#include "Classes/MapScreen/Details/OVDMapFriendViewController.h"
#include "Classes/MapScreen/Details/OVDMapTagViewController.h"
#include "Classes/MapScreen/Details/OVDPlacemarkDetails.h"
#include "Classes/MapScreen/Screen/OVBottomSheetManager.h"
#include "Classes/MapScreen/Screen/OVDMapViewControllerDelegate.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchContainerViewController.h"
#include "Platform/Foundation/Application.h"
#include "Platform/UI/Lists/TableView.h"
#include "Tests/Classes/Annotations/DecodingHold.h"
#include "Tests/Classes/MapScreen/MapScreenFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <any>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

// A host's rows: one line of text each, after the hero image.
class TextRows : public OVDBottomSheetDetailsDataSource {
public:
    // Text rows are drawn here, and whatever else the list holds, such as the hero image, is left
    // to the base class.
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override {
        const auto& row = bottomSheetTableData().at(std::size_t(indexPath.row));
        // The pointer form of any_cast gives null for another type instead of throwing, which is
        // how a row that is not text is recognised.
        const auto* text = std::any_cast<std::string>(&row);
        if (!text) return OVDBottomSheetDetailsDataSource::cellForRowAtIndexPath(tableView, indexPath);
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
        cell->textLabel()->setText(*text);
        return cell;
    }
    // Tells the sheet the rows are in, as a host does once its details came.
    void reportLoaded(const OVPlacemarkPtr& placemark) const {
        // The sheet is held weakly, so a report does nothing if no sheet is connected or it has
        // gone. The null error marks the load as successful.
        if (const auto sheet = callbackDelegate().lock()) sheet->dataLoadedWithError(placemark, nullptr);
    }
};

// A screen whose host supplies the rows of placemark sheets and takes the
// Directions tap in place of the screen.
class HostScreen : public mapscreentests::RecordingScreen, public OVDMapViewControllerDelegate {
public:
    // Called when a sheet wants its rows. Each request adds one entry to `tables` and one to
    // `dataSources`, so equal indices belong to the same request and the size tells how often the
    // host was asked.
    OVDAnnotationTableDataSourcePtr dataSourceForTableView(const std::shared_ptr<ui::TableView>& tableView,
                                                           const OVPlacemarkPtr& /*placemark*/) override {
        tables.push_back(tableView);
        auto rows = std::make_shared<TextRows>();
        // The rows are complete before the sheet receives them. With two texts, a table of three
        // entries means that the hero image has joined them.
        rows->setBottomSheetTableData({std::string("Seats ten"), std::string("A screen and a whiteboard")});
        dataSources.push_back(rows);
        return rows;
    }
    void placemarkControllerDidTapGetDirectionsForPlacemark(OVDMapPlacemarkViewController&,
                                                            const OVPlacemarkPtr& placemark) override {
        directionsTo.push_back(placemark);
    }

    std::vector<std::shared_ptr<ui::TableView>> tables;
    std::vector<std::shared_ptr<TextRows>> dataSources;
    std::vector<OVPlacemarkPtr> directionsTo;
};

class PlacemarkSheetTest : public mapscreentests::MapScreenFixture {
protected:
    // The fixture takes its screen from here, which is what makes the static cast in host() valid;
    // an override in a derived fixture must also return a HostScreen.
    std::shared_ptr<mapscreentests::RecordingScreen> makeScreen() override { return std::make_shared<HostScreen>(); }
    std::shared_ptr<HostScreen> host() const { return std::static_pointer_cast<HostScreen>(screen); }
    // Gives null both when no sheet is up and when the sheet holds something else, such as the
    // search list, so callers must check it.
    std::shared_ptr<OVDMapPlacemarkViewController> sheetContent() const {
        const auto sheet = screen->bottomSheetViewController();
        return sheet ? std::dynamic_pointer_cast<OVDMapPlacemarkViewController>(sheet->subViewController()) : nullptr;
    }
    // Taps the placemark and waits for its picture (or its failure).
    std::shared_ptr<OVDMapPlacemarkViewController> open(const std::string& title) {
        touches->tap(markerOf(placemark(title)));
        watchSheets(1);
        const auto content = sheetContent();
        // An ASSERT cannot be used in a function that returns a value, so this records the
        // failure, returns null, and leaves it to the caller to stop the test.
        EXPECT_TRUE(content);
        if (!content) return nullptr;
        // Loading ends with success or failure alike, so this wait says nothing about which it
        // was. Running the main loop lets the load's results be delivered; after ten seconds the
        // wait gives up.
        EXPECT_TRUE(
            foundation::RunLoop::main().runUntil([&] { return !content->isLoading(); }, std::chrono::seconds(10)));
        // The end of the load may change the sheet's height, so the sheet gets time to settle
        // again before the caller measures anything.
        watchSheets(1);
        return content;
    }
};

TEST_F(PlacemarkSheetTest, ThePictureComesIntoTheHostsRowsAndTheSheetGrows) {
    const auto content = open("Meeting room");
    ASSERT_TRUE(content);
    // One entry means that the host was asked once for this sheet, although the sheet came up and
    // then also loaded its picture.
    ASSERT_EQ(host()->tables.size(), 1u);
    EXPECT_EQ(host()->tables[0], content->placemarkTable()) << "the host gets the sheet's own table";
    const auto& rows = host()->dataSources.at(0);
    EXPECT_EQ(content->annotationTableDataSource(), rows);
    ASSERT_TRUE(rows->heroImage()) << "the sample service serves the meeting room's picture";
    // The host's two texts and the picture.
    ASSERT_EQ(rows->bottomSheetTableData().size(), 3u);
    EXPECT_TRUE(rows->isHeroImageRow(rows->bottomSheetTableData()[0])) << "the picture goes on top";
    EXPECT_TRUE(content->isExpandable());
    EXPECT_EQ(content->placemarkNameLabel()->text(), "Meeting room");
    EXPECT_FALSE(content->directionsButton()->isHidden()) << "the host takes the tap";
    // A placemark without a picture starts at 1 instead, as the test with "Office A" shows.
    EXPECT_EQ(content->preferredInitialSelectionState(), 2) << "a placemark with a picture peeks";

    // Pulled up, the table fades in and the name may take two lines.
    const auto sheet = screen->bottomSheetViewController();
    sheet->showAtState(4, true, nullptr);
    watchSheets(1);
    EXPECT_EQ(content->placemarkTable()->alpha(), 1);
    EXPECT_EQ(content->placemarkNameLabel()->numberOfLines(), 2);
    EXPECT_SNAPSHOT(*picture(), "placemark-sheet-meeting-room", 8);

    // Sends the button its event directly, so the result does not depend on where the button lies
    // in the sheet.
    content->directionsButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_EQ(host()->directionsTo.size(), 1u);
    EXPECT_EQ(mapscreentests::titleOf(host()->directionsTo[0]), "Meeting room");
}

// The host's rows come before the sheet shows and the sheet's appearing
// starts no second load while the first is under way: the picture is
// decoded and reported once, so a sheet pulled up once the picture came is
// not moved back to its peek height by a late report.
TEST_F(PlacemarkSheetTest, APulledUpSheetStaysUpOnceItsPictureCame) {
    // Kept in an optional so that it can be released in the middle of the test. It is taken before
    // the tap, so the picture cannot be decoded before the observer below is in place.
    std::optional<annotationtests::DecodingHold> hold(std::in_place);
    touches->tap(markerOf(placemark("Meeting room")));
    watchSheets(1);
    const auto sheet = screen->bottomSheetViewController();
    const auto content = sheetContent();
    ASSERT_TRUE(sheet && content) << "no sheet came up for the meeting room";
    int reports = 0;
    // Counts only changes to true, since that is how a loaded picture is reported. The returned
    // observation is kept in a variable to the end of the test, so that late reports are counted
    // too.
    const auto observation = content->isExpandableObservable().observe([&](bool, bool expandable) {
        if (expandable) ++reports;
    });
    const auto manager = OVEditorRequestManager::manager();
    // An idle manager means that the download is over, while the hold still keeps the picture from
    // being decoded. This separates the two stages, so that a second download would have been
    // started by now.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return !manager->isPerformingOperations(); },
                                                     std::chrono::seconds(60)))
        << "the picture's download did not end";
    // Lets the decoding go on; only now can the load finish.
    hold.reset();
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return !content->isLoading(); }, std::chrono::seconds(60)))
        << "the picture did not come";
    watchSheets(1);

    sheet->showAtState(4, true, nullptr);
    watchSheets(1);
    // By this time the sheet is pulled up. Waiting for the decoder to run empty gives a second,
    // late picture the chance to arrive, which would raise the count of reports or move the sheet.
    ASSERT_TRUE(annotationtests::waitForDecodedPictures()) << "a picture handed to the decoder did not come back";
    watchSheets(1);
    EXPECT_EQ(reports, 1) << "the picture was reported loaded more than once";
    // State 4 was asked for before the last wait, so any other value here means that something
    // moved the sheet afterwards.
    EXPECT_EQ(sheet->currentState(), 4) << "the pulled-up sheet was moved";
    EXPECT_EQ(content->placemarkNameLabel()->numberOfLines(), 2);
}

// The counterpart of the meeting room: the host's two rows stay alone, the first state is 1
// instead of 2, and the sheet still becomes expandable because there are rows to see.
TEST_F(PlacemarkSheetTest, WithoutAPictureTheSheetStaysDockedAndLoadsNothing) {
    const auto content = open("Office A");
    ASSERT_TRUE(content);
    EXPECT_FALSE(host()->dataSources.at(0)->heroImage());
    EXPECT_EQ(host()->dataSources.at(0)->bottomSheetTableData().size(), 2u);
    EXPECT_EQ(content->preferredInitialSelectionState(), 1);
    EXPECT_TRUE(content->isExpandable()) << "it counts as loaded";
}

// The screen keeps a search sheet, which a placemark's sheet replaces.
class PlacemarkSheetOverSearchTest : public PlacemarkSheetTest {
protected:
    // The search sheet is switched on and the map chosen while the screen is being made, before
    // the fixture gets hold of it.
    std::shared_ptr<mapscreentests::RecordingScreen> makeScreen() override {
        auto made = std::make_shared<HostScreen>();
        made->setDisplaysSearchSheet(true);
        made->mapView()->setMapKey(map("floor-1"));
        return made;
    }
    // A sheet that is still referenced but has no parent is no longer on screen, so the parent is
    // checked as well as the content.
    bool searchSheetUp() const {
        const auto sheet = screen->bottomSheetViewController();
        return sheet && sheet->parentViewController() &&
               std::dynamic_pointer_cast<OVDSheetSearchContainerViewController>(sheet->subViewController());
    }
};

// A placemark without a picture: its sheet may be pulled up to the host's
// rows, its drag handle showing, whichever came first: the rows while the
// search sheet went down (before this sheet was put up), or the sheet.
TEST_F(PlacemarkSheetOverSearchTest, WithoutAPictureTheSheetMayBePulledUpToTheHostsRowsWhicheverCameFirst) {
    settle();
    // Both orders run on the same screen, so the first pass has to leave it as the second expects
    // it, with the search sheet up again.
    for (const bool rowsFirst : {true, false}) {
        SCOPED_TRACE(rowsFirst ? "the rows before the sheet was put up" : "the rows after it came up");
        ASSERT_TRUE(searchSheetUp()) << "the search sheet is up";
        const auto officeB = placemark("Office B");
        // The list of data sources keeps growing over both passes, so the wait compares with the
        // count before the tap and not with a fixed number.
        const std::size_t supplied = host()->dataSources.size();
        touches->tap(markerOf(officeB));
        ASSERT_TRUE(foundation::RunLoop::main().runUntil(
            [&] {
                // Time moves on by one small step for each check, so the loop stops close to the
                // moment when the host is asked, while the search sheet is still going down.
                advance(ui::TouchSynthesis::StepInterval);
                return host()->dataSources.size() > supplied;
            },
            std::chrono::seconds(10)))
            << "the host was never asked for Office B's rows";
        const auto rows = host()->dataSources.back();
        if (rowsFirst) {
            // Makes sure that the report below really is early: if the placemark's sheet were
            // already up, this pass would test the same order as the other one.
            ASSERT_TRUE(searchSheetUp()) << "Office B's sheet came up at once";
            rows->reportLoaded(std::dynamic_pointer_cast<OVPlacemark>(officeB));
        }
        watchSheets(1);
        const auto content = sheetContent();
        ASSERT_EQ(mapscreentests::titleOf(content), "Office B");
        // In the second pass the rows are reported only once the sheet's content has been found on
        // screen.
        if (!rowsFirst) rows->reportLoaded(std::dynamic_pointer_cast<OVPlacemark>(officeB));
        watchSheets(1);

        const auto sheet = screen->bottomSheetViewController();
        // Whether the sheet can expand and whether its handle shows are checked apart, since an
        // early report must reach both the content and the sheet that is put up around it later.
        EXPECT_TRUE(sheet->expandable()) << "Office B's sheet cannot be pulled up to its rows";
        EXPECT_TRUE(sheet->handle()->superview()) << "no drag handle on Office B's sheet";
        // Only the host's two texts: without a picture there must be no row for one.
        EXPECT_EQ(content->placemarkTable()->numberOfRowsInSection(0), 2);
        sheet->showAtState(4, true, nullptr);
        watchSheets(1);
        EXPECT_EQ(sheet->currentState(), 4) << "the sheet stayed down";
        EXPECT_EQ(content->placemarkTable()->alpha(), 1) << "the rows never showed";
        // Closing the placemark's sheet brings the search sheet back, which the next pass asserts
        // at its start.
        sheet->closeAndRemove(true);
        watchSheets(2);
    }
}

// A picture that does not decode is a failed load: no empty hero row, and
// the sheet is not made to grow for it.
TEST_F(PlacemarkSheetTest, APictureThatIsNoImageIsAFailedLoad) {
    testsupport::TestHTTPServer pictures;
    // The reply claims to be a PNG but carries HTML, so the download itself succeeds and the
    // failure comes only when the bytes are decoded.
    pictures.reply("GET", "/broken.png",
                   testsupport::Reply{.body = "<html>not a picture</html>", .contentType = "image/png"});
    const auto placemark = std::make_shared<OVPlacemark>();
    placemark->setName("Kitchen");
    // The path is joined without a slash of its own because the base URL already ends in one;
    // together they must match the "/broken.png" registered above.
    placemark->setImageURL(net::URL::fromString(pictures.baseURL() + "broken.png"));
    const auto content = std::make_shared<OVDMapPlacemarkViewController>(placemark);
    const auto rows = std::make_shared<TextRows>();
    // Captures from before the load begins, so that the message about the failure cannot be
    // missed.
    testsupport::LogCapture log;
    // The rows are connected before the view is loaded and before loading is switched on, so a
    // picture, if there were one, would have a place to go.
    content->setAnnotationTableDataSource(rows);
    content->loadViewIfNeeded();
    // No sheet or screen surrounds this controller, so the test switches the loading state on
    // itself; the wait below ends when the controller switches it off.
    content->setIsLoading(true);
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return !content->isLoading(); }, std::chrono::seconds(10)));
    EXPECT_EQ(rows->heroImage(), nullptr);
    // This data source was given no texts, so any entry at all would be a hero row made for a
    // picture that does not exist.
    EXPECT_TRUE(rows->bottomSheetTableData().empty());
    EXPECT_FALSE(content->isExpandable());
    // Exactly one message: the failure is logged, and not a second time by a repeated load.
    EXPECT_EQ(log.countContaining("no image"), 1u);
}

// The sheet's height as a fraction: the name takes two lines from 0.4, the
// table shows above 0 and goes at 0; nothing moves while the application
// is not active. The same data source again changes nothing.
TEST_F(PlacemarkSheetTest, TheSheetsHeightShowsTheTableAndTheNamesSecondLine) {
    const auto content = open("Office A");
    ASSERT_TRUE(content);
    // The expected values hold after the step, with all earlier steps applied, so the order of the
    // list matters.
    struct Step {
        double completion;
        bool active;
        int lines;
        double tableAlpha;
    };
    // At 0.39 the name falls back to one line while the table stays. At 0 the table goes. The
    // inactive step to 0.5 must keep what 0 left, one line and alpha 0; the same 0.5 when active
    // then gives two lines and alpha 1, so it was the inactive state that held things back.
    const std::vector<Step> steps{
        {0.4, true, 2, 1}, {0.39, true, 1, 1}, {0, true, 1, 0}, {0.5, false, 1, 0}, {0.5, true, 2, 1},
    };
    // The test works on an application object of its own, as it switches the shared one between
    // active and inactive.
    foundation::Application::Scope application{std::make_shared<foundation::Application>()};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.completion);
        if (step.active) foundation::Application::shared()->becomeActive();
        else foundation::Application::shared()->resignActive();
        // Passes the fraction straight to the content, without moving the sheet, so that values
        // right beside the 0.4 limit can be tried.
        content->sheetHeightDidChangeToCompletion(step.completion);
        // The alphas are read after this pause, so that a fade has time to reach its end value.
        watchSheets(0.5);
        EXPECT_EQ(content->placemarkNameLabel()->numberOfLines(), step.lines);
        EXPECT_EQ(content->placemarkTable()->alpha(), step.tableAlpha);
        EXPECT_EQ(content->placemarkTableDivider()->alpha(), step.tableAlpha);
    }

    const auto rows = content->annotationTableDataSource();
    // Checked straight after the call, without running the main loop: a load started by the setter
    // would still be seen as loading.
    content->setAnnotationTableDataSource(rows);
    EXPECT_FALSE(content->isLoading()) << "the same data source is not loaded again";
}

// Each kind of annotation gets its own sheet of the kit's; any other none
// (the default sheet stands in then).
TEST(DetailsSheetChoice, EachKindOfAnnotationGetsItsSheet) {
    // There is no fixture here, so tasks still waiting on the main loop from earlier are run first
    // and cannot mix with this test.
    foundation::RunLoop::main().runPendingTasks();
    const auto sheetFor = [](const OVAnnotationPtr& annotation) {
        return OVBottomSheetManager::placemarkDetailsSheetControllerForAnnotation(annotation);
    };
    EXPECT_TRUE(std::dynamic_pointer_cast<OVDMapPlacemarkViewController>(sheetFor(std::make_shared<OVPlacemark>())));
    EXPECT_TRUE(std::dynamic_pointer_cast<OVDMapFriendViewController>(sheetFor(std::make_shared<OVFriend>())));
    EXPECT_TRUE(std::dynamic_pointer_cast<OVDMapTagViewController>(
        sheetFor(OVTag::tagWithJSON(nlohmann::json{{"mac", "AC233F000001"}}))));
    // Null is a regular answer for a kind without a sheet of its own, so callers must be ready for
    // it.
    EXPECT_EQ(sheetFor(std::make_shared<OVPointAnnotation>()), nullptr);
}

// The host's rows report a placemark with details: its picture's layout
// chooses how the hero image fills its row.
TEST(PlacemarkSheetPicture, AFullPagePictureFitsAWidescreenOneFills) {
    foundation::RunLoop::main().runPendingTasks();
    for (const auto layout : {OVDPlacemarkImageLayout::FullPage, OVDPlacemarkImageLayout::Widescreen}) {
        // The details object stands in for the placemark throughout: the controller is built with
        // it, and the same object is reported as loaded.
        const auto details = std::make_shared<OVDPlacemarkDetails>();
        details->setImageLayout(layout);
        const auto content = std::make_shared<OVDMapPlacemarkViewController>(details);
        const auto rows = std::make_shared<OVDBottomSheetDetailsDataSource>();
        content->setAnnotationTableDataSource(rows);
        content->loadViewIfNeeded();
        // Reports the load as a host does, with a null error. No picture is set in this test, so
        // the content mode has to come from the layout alone.
        content->dataLoadedWithError(details, nullptr);
        // Fitting keeps the whole picture visible; filling covers the row and may crop it.
        EXPECT_EQ(rows->heroImageContentMode(), layout == OVDPlacemarkImageLayout::FullPage
                                                    ? ui::ContentMode::ScaleAspectFit
                                                    : ui::ContentMode::ScaleAspectFill);
        EXPECT_TRUE(content->isExpandable());
    }
}

// A sheet of the kit's gets the host controller as its delegate, and the
// rows it supplies, only where that controller is one.
TEST(PlacemarkSheetConnection, TheHostControllerServesTheSheetOnlyWhereItCan) {
    // The host must be a view controller and both kinds of delegate at once; the plain
    // ui::ViewController of the other pass is neither delegate.
    struct Host : ui::ViewController, OVDMapViewControllerDelegate, OVDMapPlacemarkViewControllerDelegate {
        OVDAnnotationTableDataSourcePtr dataSourceForTableView(const std::shared_ptr<ui::TableView>&,
                                                               const OVPlacemarkPtr&) override {
            return std::make_shared<OVDBottomSheetDetailsDataSource>();
        }
        void placemarkControllerDidTapGetDirectionsForPlacemark(OVDMapPlacemarkViewController&,
                                                                const OVPlacemarkPtr&) override {}
    };
    foundation::RunLoop::main().runPendingTasks();
    const auto placemark = std::make_shared<OVPlacemark>();
    for (const bool serves : {false, true}) {
        SCOPED_TRACE(serves);
        const auto content = std::dynamic_pointer_cast<OVDMapPlacemarkViewController>(
            OVBottomSheetManager::placemarkDetailsSheetControllerForAnnotation(placemark));
        ASSERT_TRUE(content);
        EXPECT_TRUE(content->directionsButton()->isHidden()) << "made without a delegate";
        // One branch is converted to the base pointer explicitly, as the conditional operator
        // needs a type that both branches can take.
        const ui::ViewControllerPtr hostController =
            serves ? ui::ViewControllerPtr(std::make_shared<Host>()) : std::make_shared<ui::ViewController>();
        // The return value tells whether a connection was made. The directions button and the data
        // source must agree with it: with a plain controller the button stays hidden and there are
        // no rows.
        EXPECT_EQ(OVBottomSheetManager::connectDetailsSheet(content, hostController), serves);
        EXPECT_EQ(content->directionsButton()->isHidden(), !serves);
        EXPECT_EQ(content->annotationTableDataSource() != nullptr, serves);
    }
}

TEST(BottomSheetDetailsDataSource, TheHeroImageRowKeepsItsPlace) {
    // Two images of the same size with the same pixels, so they differ only as objects. A
    // replacement that compared contents would wrongly see no change.
    const auto image = std::make_shared<graphics::Image>(2, 2, std::vector<std::uint32_t>(4));
    const auto other = std::make_shared<graphics::Image>(2, 2, std::vector<std::uint32_t>(4));
    // Writes the table as a short string: "I" and "O" for the two images, "?" for any other, and
    // texts as they are, so "Iab" is the image above rows a and b. An entry that is neither image
    // nor text makes any_cast throw and the test fail.
    const auto rowsOf = [&](const OVDBottomSheetDetailsDataSource& source) {
        std::string text;
        for (const auto& row : source.bottomSheetTableData()) {
            if (const auto* held = std::any_cast<graphics::ImagePtr>(&row))
                text += *held == image ? "I" : (*held == other ? "O" : "?");
            else text += std::any_cast<std::string>(row);
        }
        return text;
    };
    struct Case {
        const char* name;
        std::function<void(OVDBottomSheetDetailsDataSource&)> change;
        const char* rows;
    };
    // The cases cover both orders of setting rows and image, since either setter has to leave the
    // image in exactly one place.
    const std::vector<Case> cases{
        {"an image without rows is the one row", [&](auto& s) { s.setHeroImage(image); }, "I"},
        {"an image goes on top",
         [&](auto& s) {
             s.setBottomSheetTableData({std::string("a"), std::string("b")});
             s.setHeroImage(image);
         },
         "Iab"},
        {"or last",
         [&](auto& s) {
             // Set before the rows and the image, so the image is placed at the end from the start
             // and not moved there afterwards.
             s.setImageAlwaysOnTop(false);
             s.setBottomSheetTableData({std::string("a"), std::string("b")});
             s.setHeroImage(image);
         },
         "abI"},
        {"new rows take the image on top",
         [&](auto& s) {
             s.setHeroImage(image);
             // The new list does not mention the image, so the setter itself has to put it back on
             // top; otherwise the result would be "cd".
             s.setBottomSheetTableData({std::string("c"), std::string("d")});
         },
         "Icd"},
        {"another image replaces it",
         [&](auto& s) {
             s.setBottomSheetTableData({std::string("a")});
             s.setHeroImage(image);
             // The old image's row has to go when the new one comes: "a", then "Ia", then "Oa",
             // never both images together.
             s.setHeroImage(other);
         },
         "Oa"},
        {"the same image changes nothing",
         [&](auto& s) {
             s.setBottomSheetTableData({std::string("a")});
             s.setHeroImage(image);
             // Setting the same image again must not add a second row for it, which would give
             // "IIa".
             s.setHeroImage(image);
         },
         "Ia"},
        {"none takes it out",
         [&](auto& s) {
             s.setBottomSheetTableData({std::string("a")});
             s.setHeroImage(image);
             // A null image removes the row altogether and leaves no empty entry behind.
             s.setHeroImage(nullptr);
         },
         "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new source for each case, so that neither rows nor the image position chosen in one
        // case carry over to the next.
        OVDBottomSheetDetailsDataSource source;
        c.change(source);
        EXPECT_EQ(rowsOf(source), c.rows);
    }
}

} // namespace
