// The map screen's search sheet in a bottom sheet on a phone-sized screen,
// searching the sample location on the loopback editor service.

#include "Classes/MapScreen/SearchSheet/OVDSheetSearchContainerViewController.h"

#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/MapScreen/Search/OVDSearchFactory.h"
#include "Classes/MapScreen/SearchSheet/OVDRecentItemFactory.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchCoordinator.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRecentsTableViewController.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultsDataSource.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultsTableViewController.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Controllers/SearchBar.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Tests/Classes/MapScreen/AmenityFixture.h"
#include "Tests/Classes/MapScreen/SampleSearchPositions.h"
#include "Tests/Classes/MapScreen/SampleSearchResults.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using foundation::RunLoop;
using Results = std::vector<OVDSearchResultDisplayablePtr>;

namespace {

// What the sheet tells the map screen.
struct ScreenRecorder : OVDSheetSearchDelegate {
    // Stands in for the map screen and accepts each selection by returning true. Results and types
    // are appended together, so the same index in both lists belongs to one report; an empty
    // result list is a report too, meaning that nothing is chosen.
    bool sheetSearchDidSelectResults(OVDSheetSearchContainerViewController&, const Results& results,
                                     OVDSheetSearchResultType type) override {
        selections.push_back(results);
        types.push_back(type);
        return true;
    }
    std::vector<Results> selections;
    std::vector<OVDSheetSearchResultType> types;
};

std::vector<std::string> titlesOf(const Results& results) {
    std::vector<std::string> titles;
    // A null result is written as "(none)", so it shows up in a failed comparison instead of
    // crashing the test.
    for (const auto& result : results) titles.push_back(result ? result->searchTitleText() : "(none)");
    return titles;
}

// Counts the coordinator's reports on their way to the live results table.
struct AnswerCounter : OVDSearchCoordinatorResultsDelegate {
    // Sits between the coordinator and the table that would otherwise hear from it directly, and
    // passes each report on so the sheet behaves as usual. The two counters are what waitForAnswer
    // compares.
    void coordinatorDidStartForQuery(OVDSheetSearchCoordinator& coordinator, const std::string& query) override {
        ++started;
        if (const auto table = live.lock()) table->coordinatorDidStartForQuery(coordinator, query);
    }
    void coordinatorDidFinishWithResults(OVDSheetSearchCoordinator& coordinator,
                                         const OVDSheetSearchCombinedResultsPtr& results) override {
        ++finished;
        if (const auto table = live.lock()) table->coordinatorDidFinishWithResults(coordinator, results);
    }
    // Weak, because the table belongs to the sheet; a report that arrives after the sheet is gone
    // is counted but goes no further.
    std::weak_ptr<OVDSheetSearchResultsTableViewController> live;
    int started = 0;
    int finished = 0;
};

// The sheet on a phone screen (390 × 844) over a plain host screen, on the
// manual clock, with the sample location's facilities supplied.
class SearchSheet : public mapscreentests::AmenityFixture, protected testsupport::EditorServiceFixture {
protected:
    // The order matters: the screen and window get their size before the sheet is laid out, and
    // the request manager is pointed at the loopback service before the sheet is created, so that
    // its first requests already go there.
    void SetUp() override {
        AmenityFixture::SetUp();
        mainScreen->setBounds({0, 0, 390, 844});
        window->setFrame({0, 0, 390, 844});
        window->setWindowTraitCollection({ui::UserInterfaceSizeClass::Compact, ui::UserInterfaceSizeClass::Regular, 2});
        host->view()->setBackgroundColor(graphics::Color::rgba(0.85, 0.88, 0.9, 1));
        window->setRootViewController(host);
        OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL()));
        sheet = OVDSheetSearchContainerViewController::create(testsupport::sampleVenue(),
                                                              mapscreentests::sampleMapKey("floor-1"));
        sheet->setDelegate(screen);
        // The counter needs its table before it replaces the coordinator's delegate, or the first
        // reports would be lost to the sheet. Both happen before a test can type anything.
        answers->live = sheet->resultsTableViewController();
        sheet->coordinator()->setResultsDelegate(answers);
        sheet->setFacilityPlacemarks(mapscreentests::sampleFacilities(), mapscreentests::sampleFacilityTypes());
        sheet->setSelectedMapKey(mapscreentests::sampleMapKey("floor-1"), mapscreentests::placemarksOn("floor-1"));
        // Gives the sheet a position on floor 1, at (12, 8).
        sheet->setCurrentLocation(testsupport::sampleLocationAt("floor-1", 12, 8));
        container = OVDBottomSheetViewController::addSheetController(sheet, host, host->view(), true, true);
        // The rows name each placemark's floor once the location's maps are in.
        EXPECT_TRUE(RunLoop::main().runUntil(
            [&] { return !sheet->recentsTableViewController()->dataSource()->mapsByKey().empty(); },
            std::chrono::seconds(60)))
            << "the location's map names never reached the sheet";
        waitForQuiet();
    }
    // Lets the requests end while the sheet still exists, then releases the container before the
    // sheet it holds and leaves the base fixture's objects until last.
    void TearDown() override {
        waitForQuiet();
        container.reset();
        sheet.reset();
        AmenityFixture::TearDown();
    }

    // Until no request of the sample service's manager (the sheet's) is on
    // its way, then lets animations end.
    void waitForQuiet() {
        // Waits for the network without moving the manual clock; the 60 seconds only bound the
        // wait if a request hangs.
        EXPECT_TRUE(RunLoop::main().runUntil(
            [&] { return !OVEditorRequestManager::manager()->isPerformingOperations(); }, std::chrono::seconds(60)))
            << "requests to the sample service did not end";
        // Answers may have queued work on the main loop, which has to run before the clock moves.
        // Three steps of half a second, with a layout after each, let something that starts in one
        // step finish in a later one. The clock is 1.5 s further on after each call, so a test
        // that measures time cannot use this.
        RunLoop::main().runPendingTasks();
        for (int i = 0; i < 3; ++i) {
            advance(0.5);
            settle();
        }
    }
    // Types `text` into the bar, as one edit.
    void type(const std::string& text) {
        // Taps the field only when it is not being edited yet. The text is inserted, not replaced,
        // so tests empty the bar first when they want a new query.
        const auto& field = sheet->searchBar()->searchTextField();
        if (!field->isFirstResponder()) touches.tap(field->convertPointToView(field->bounds().center(), nullptr));
        field->insertText(text);
        waitForAnswer();
    }
    // Until the coordinator has answered every query asked so far.
    void waitForAnswer() {
        // Text that starts no query leaves both counters equal, so the wait ends at once for a
        // blank field too.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return answers->finished == answers->started; }));
        waitForQuiet();
    }
    // Null while the recents are showing, because they are another class of controller.
    std::shared_ptr<OVDSheetSearchResultsTableViewController> shownResultsTable() const {
        return std::dynamic_pointer_cast<OVDSheetSearchResultsTableViewController>(
            sheet->currentContentViewController());
    }
    std::vector<std::string> recents() const {
        return titlesOf(sheet->recentsTableViewController()->dataSource()->recents());
    }

    // Members are destroyed in reverse order, so the service outlives the sheet and everything
    // else here that may still talk to it.
    samples::SampleEditorService service;
    // The scopes stand before the sheet, so they are in force before it is created and end after
    // it has been released.
    OVDSearchFactory::Scope searchFactory;
    OVDRecentItemFactory::Scope recentItemFactory;
    // The sheet gives every search bar its buttons' colour.
    ui::SearchBar::Appearance::Scope searchBarAppearance;
    graphics::Screen::Scope mainScreen;
    std::shared_ptr<ui::ViewController> host = std::make_shared<ui::ViewController>();
    std::shared_ptr<ScreenRecorder> screen = std::make_shared<ScreenRecorder>();
    std::shared_ptr<AnswerCounter> answers = std::make_shared<AnswerCounter>();
    std::shared_ptr<OVDSheetSearchContainerViewController> sheet;
    std::shared_ptr<OVDBottomSheetViewController> container;
};

TEST_F(SearchSheet, TypingSearchesTheNormalisedTextAndBlankTextBringsBackTheRecents) {
    EXPECT_EQ(sheet->currentContentViewController(), sheet->recentsTableViewController());
    // The parentheses are dropped from the query but not from the bar, where the user's own text
    // stays.
    type("(Kitchen)");
    EXPECT_EQ(sheet->currentContentViewController(), sheet->resultsTableViewController());
    EXPECT_EQ(sheet->resultsTableViewController()->lastQuery(), "Kitchen");
    EXPECT_EQ(titlesOf(sheet->displayedResults().value_or(Results{})), (std::vector<std::string>{"Kitchen"}));

    sheet->searchBar()->setText("");
    // The blank before the hyphen is dropped, so "Open -space" is searched as "Open-space".
    type("Open -space");
    EXPECT_EQ(sheet->resultsTableViewController()->lastQuery(), "Open-space");

    // Text of only parentheses and blanks is an empty field.
    sheet->searchBar()->setText("");
    type(" ( ) ");
    EXPECT_EQ(sheet->currentContentViewController(), sheet->recentsTableViewController());
    // Going back to the recents also tells the screen that nothing is chosen, as an empty result
    // list of the ordinary result type.
    ASSERT_FALSE(screen->selections.empty());
    EXPECT_TRUE(screen->selections.back().empty());
    EXPECT_EQ(screen->types.back(), OVDSheetSearchResultTypeResult);
    EXPECT_FALSE(sheet->displayedResults()) << "the recents are no results table";
}

TEST_F(SearchSheet, ARetrySearchesWhatTheKeystrokeSearched) {
    type("(Kitchen)");
    // The bar still holds "(Kitchen)", so the retry has to normalise the text again to arrive at
    // the same query.
    sheet->resultsTableViewControllerRetryTapped(*sheet->resultsTableViewController());
    waitForAnswer();
    EXPECT_EQ(sheet->resultsTableViewController()->lastQuery(), "Kitchen");

    // A retry from another table, or with a blank field, searches nothing.
    auto pushed = std::make_shared<OVDSheetSearchResultsTableViewController>();
    sheet->searchBar()->setText("  ");
    sheet->resultsTableViewControllerRetryTapped(*sheet->resultsTableViewController());
    // This table was not pushed by the sheet and is not its live one, so its retry is ignored.
    sheet->resultsTableViewControllerRetryTapped(*pushed);
    EXPECT_EQ(sheet->resultsTableViewController()->lastQuery(), "Kitchen");
}

// A search the service never answers shows the sheet's error within the
// time one request of the REST client may take, retries included (30 s),
// where four attempts of 15 s each and their waits took 72 s.
TEST_F(SearchSheet, ASlowSearchShowsItsErrorWithinTheTimeOfOneRequest) {
    // Holds back the search reply until the gate opens, so the search can end only by running out
    // of time.
    auto never = std::make_shared<testsupport::Gate>();
    service.server().reply("GET", "/api/locations/venue-1/search",
                           testsupport::Reply{.body = "{}", .holdUntil = never});
    // The sheet has already sent requests while it was set up, so later counts are taken relative
    // to this one.
    const auto before = service.server().requestCount();
    const auto& field = sheet->searchBar()->searchTextField();
    // Types by hand instead of through type(), which would wait for an answer and move the clock
    // by itself.
    touches.tap(field->convertPointToView(field->bounds().center(), nullptr));
    field->insertText("Kitchen");
    // Two requests leave for one query, so the resend further down is the third. Waiting for them
    // here makes sure both are sent before the clock moves.
    ASSERT_TRUE(service.server().waitForRequests(before + 2, std::chrono::seconds(60)))
        << "the server search and the nearby search were not sent";
    const auto table = sheet->resultsTableViewController()->ovdTableView();
    // Lets the main loop handle the timeout without moving the clock, so the sums below stay
    // exact.
    const auto requestsEnded = [&] {
        return RunLoop::main().runUntil([&] { return !OVEditorRequestManager::manager()->isPerformingOperations(); },
                                        std::chrono::seconds(60));
    };
    // Attempt one runs out after 15 s. The resend follows 2 s later, at 17 s, which leaves it 13 s
    // of the total of 30 rather than a full 15.
    advance(15);
    ASSERT_TRUE(requestsEnded()) << "the first attempt did not time out";
    advance(2);
    ASSERT_TRUE(service.server().waitForRequests(before + 3, std::chrono::seconds(60))) << "no resend after 2 s";
    // 15 + 2 + 12.9 = 29.9 s: just short of the limit, where the error must not show yet.
    advance(12.9);
    settle();
    EXPECT_FALSE(table->isError());
    // Reaches 30 s exactly, and the error has to appear without the clock moving any further.
    advance(0.1);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return table->isError(); }, std::chrono::seconds(60)))
        << "no error on the sheet 30 s after the query";
    // Two attempts and a second search still make one answer to the coordinator's delegate.
    EXPECT_EQ(answers->finished, 1);
    // Releases the held reply, so the server has no request left waiting when the fixture is torn
    // down.
    never->open();
}

TEST_F(SearchSheet, AChosenResultBecomesARecentACategoryIsPushed) {
    // A nearby hit wraps a placemark with its distance. The sheet hands the screen the placemark
    // itself, which the cast below checks.
    const auto kitchen = mapscreentests::nearbyResult("106", 12);
    // Calls the sheet as the table's delegate, just as a tapped row would, without depending on
    // where the row lies.
    sheet->resultsTableViewControllerDidSelectResults(*sheet->resultsTableViewController(), {kitchen},
                                                      OVDSheetSearchResultTypeResult);
    EXPECT_EQ(recents(), (std::vector<std::string>{"Kitchen"}));
    ASSERT_EQ(screen->selections.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<OVPlacemark>(screen->selections[0].at(0)))
        << "a nearby hit reaches the screen as its placemark";

    // Several results under a category open a new table of their own and leave the live one as it
    // was. The screen still hears of them, but they are not stored.
    const Results toilets = {mapscreentests::placemarkWithId("110"), mapscreentests::placemarkWithId("111")};
    sheet->resultsTableViewControllerDidSelectResults(*sheet->resultsTableViewController(), toilets,
                                                      OVDSheetSearchResultTypeCategory);
    const auto category = shownResultsTable();
    ASSERT_TRUE(category);
    EXPECT_NE(category, sheet->resultsTableViewController());
    EXPECT_EQ(category->dataSource()->type(), OVDSheetSearchResultTypeCategory);
    EXPECT_EQ(recents(), (std::vector<std::string>{"Kitchen"})) << "a category is no recent";
    EXPECT_EQ(screen->types.back(), OVDSheetSearchResultTypeCategory);

    // The choice now comes from the pushed table, not the live one, and is stored all the same.
    // The newest recent stands first.
    sheet->resultsTableViewControllerDidSelectResults(*category, {toilets[0]}, OVDSheetSearchResultTypeResult);
    EXPECT_EQ(recents(), (std::vector<std::string>{"Women's toilet", "Kitchen"})) << "a row of a pushed list is one";
}

TEST_F(SearchSheet, AnAmenityListsItsPlacemarksAndStaysWhenTheBarIsCleared) {
    const auto& recentsTable = sheet->recentsTableViewController();
    const auto amenities = recentsTable->dataSource()->amenities();
    // Looks the shortcut up by the folded type "restroom", which stands for the separate restroom
    // types together.
    const auto toilets = std::find_if(amenities.begin(), amenities.end(),
                                      [](const auto& item) { return item->placemarkType() == "restroom"; });
    ASSERT_NE(toilets, amenities.end());
    sheet->recentsTableViewControllerDidSelectAmenity(*recentsTable, *toilets);
    waitForQuiet();
    EXPECT_EQ(sheet->searchBar()->text(), (*toilets)->title());
    const auto list = shownResultsTable();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->dataSource()->type(), OVDSheetSearchResultTypeAmenity);
    ASSERT_FALSE(screen->selections.empty());
    EXPECT_EQ(screen->types.back(), OVDSheetSearchResultTypeAmenity);
    // The count covers the whole location, not only the selected floor 1.
    EXPECT_EQ(screen->selections.back().size(), 7u) << "every restroom of the location";
    container->showAtState(3, false, nullptr);
    waitForQuiet();
    EXPECT_SNAPSHOT(*picture(), "search-sheet-amenity", 8);

    // Clearing the bar by hand usually leads back to the recents; an amenity's list was not found
    // through typed text, so it does not depend on it.
    sheet->searchBarCancelButtonClicked(*sheet->searchBar());
    EXPECT_EQ(sheet->searchBar()->text(), "");
    EXPECT_EQ(sheet->currentContentViewController(), list) << "the amenity's list stays";

    testsupport::LogCapture log;
    // Padding has no type and so matches no placemarks; selecting it is logged.
    sheet->recentsTableViewControllerDidSelectAmenity(*recentsTable, OVDSheetSearchAmenityItem::asPadding());
    EXPECT_EQ(log.countContaining("selected an amenity item with no placemarks:"), 1u);
}

// Back from a pushed list to the table of the bar's text: a category's to
// the live results it was chosen from (to the recents once the bar was
// cleared), an amenity's to the recents, its name taken out of the bar. The
// screen hears that nothing is chosen any more. Tables not pushed and a
// list the screen gave have nothing to go back from.
TEST_F(SearchSheet, APushedListGoesBackToTheTableOfTheBarsText) {
    // The two tables the sheet owns for its whole life; a table that is neither of them must have
    // been pushed.
    const auto& live = sheet->resultsTableViewController();
    const auto& recentsTable = sheet->recentsTableViewController();
    // Names the table on screen in words, so that a failed comparison says where the sheet ended
    // up.
    const auto shown = [&]() -> std::string {
        const auto table = sheet->currentContentViewController();
        if (table == live) return "the live results";
        if (table == recentsTable) return "the recents";
        return table ? "a pushed list" : "nothing";
    };
    // Types first, so the bar holds a text to go back to. The results are handed over directly and
    // need not match what the search found.
    const auto chooseCategory = [&] {
        type("toil");
        sheet->resultsTableViewControllerDidSelectResults(
            *live, {mapscreentests::placemarkWithId("110"), mapscreentests::placemarkWithId("111")},
            OVDSheetSearchResultTypeCategory);
    };
    struct Case {
        const char* name;
        std::function<void()> push;
        std::string bar;
        std::string back;
    };
    // The bar's text decides the way back: with "toil" in it the live results return, without it
    // the recents. The amenity case leaves the bar empty because closing takes out the name that
    // choosing put there.
    const std::vector<Case> cases{
        {"a category's list", chooseCategory, "toil", "the live results"},
        {"a category's list, the bar cleared",
         [&] {
             chooseCategory();
             sheet->searchBarCancelButtonClicked(*sheet->searchBar());
         },
         "", "the recents"},
        {"an amenity's list",
         [&] {
             const auto amenities = recentsTable->dataSource()->amenities();
             // A failed assertion leaves only this lambda, not the test; the check for a pushed
             // list after the push then stops the test.
             ASSERT_FALSE(amenities.empty());
             sheet->recentsTableViewControllerDidSelectAmenity(*recentsTable, amenities.front());
         },
         "", "the recents"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty search, since type() adds to what the bar already holds.
        sheet->clearSearch();
        c.push();
        waitForQuiet();
        ASSERT_EQ(shown(), "a pushed list");
        EXPECT_TRUE(sheet->closePushedList());
        EXPECT_EQ(shown(), c.back);
        EXPECT_EQ(sheet->searchBar()->text(), c.bar);
        ASSERT_FALSE(screen->selections.empty());
        EXPECT_TRUE(screen->selections.back().empty()) << "the list's results are still chosen";
        EXPECT_EQ(screen->types.back(), OVDSheetSearchResultTypeResult);
        // A second call must report false and change nothing, so a caller can tell from the result
        // whether there was a list to close.
        EXPECT_FALSE(sheet->closePushedList()) << "went back from a table not pushed";
        EXPECT_EQ(shown(), c.back);
    }

    // The screen's own list counts as pushed for the lambda above, since it is neither of the
    // sheet's tables, but the sheet refuses to close it and leaves it showing.
    sheet->showResults({mapscreentests::placemarkWithId("103"), mapscreentests::placemarkWithId("203")}, true);
    EXPECT_FALSE(sheet->closePushedList()) << "went back from the screen's list";
    EXPECT_EQ(shown(), "a pushed list");
}

TEST_F(SearchSheet, ListModeWithADoneButtonDropsTheSearchBar) {
    // The state before the list is shown, so the opposite values further down are known to come
    // from showResults.
    EXPECT_TRUE(sheet->shouldBeSticky());
    EXPECT_TRUE(sheet->wantsTopContentView());
    sheet->showResults({mapscreentests::placemarkWithId("103"), mapscreentests::placemarkWithId("203")}, true);
    waitForQuiet();
    EXPECT_TRUE(sheet->isShowing());
    EXPECT_FALSE(sheet->shouldBeSticky());
    EXPECT_FALSE(sheet->wantsTopContentView());
    // Passes both when the sheet has let go of the bar and when it keeps it outside any window.
    EXPECT_FALSE(sheet->searchBar() && sheet->searchBar()->window()) << "the bar is gone";
    EXPECT_TRUE(sheet->closeButton() && !sheet->closeButton()->isHidden());
    EXPECT_EQ(titlesOf(sheet->displayedResults().value_or(Results{})),
              (std::vector<std::string>{"Board room", "Meeting room"}))
        << "by title";
}

TEST_F(SearchSheet, TheSheetsLooks) {
    // Moves without animation to the same state for both pictures, so they differ only in what the
    // sheet shows.
    container->showAtState(4, false, nullptr);
    waitForQuiet();
    EXPECT_SNAPSHOT(*picture(), "search-sheet-recents", 8);
    type("toilet");
    sheet->searchBar()->resignFirstResponder(); // the keyboard goes as the user looks through the list
    // Set once more because typing may have moved the sheet since the first picture.
    container->showAtState(4, false, nullptr);
    waitForQuiet();
    EXPECT_SNAPSHOT(*picture(), "search-sheet-results", 8);
}

} // namespace
