// The full-screen start-place search against the sample location's editor
// service, presented in a navigation controller on a notched phone, typed
// into and tapped as a user does, on the manual clock.

#include "Classes/MapScreen/Screen/OVSearchViewController.h"

#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Location/OVLocationDataManager.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Samples/EditorService/QueryString.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Tests/Classes/MapScreen/SampleSearchPositions.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/Gate.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "controls/Helpers/OVDTheme.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using foundation::JSON;
using foundation::RunLoop;

namespace {

// What the screen told its delegate; answers Cancel only when asked to.
struct Recorder : OVSearchViewControllerDelegate {
    // Keeps the screen and the result at the same time, so without an earlier Cancel the two lists
    // match index by index. A heard Cancel adds to `screens` alone.
    void searchViewControllerDidSelectResult(const std::shared_ptr<ui::ViewController>& search,
                                             const OVPlacemarkResultPtr& result) override {
        screens.push_back(search);
        selected.push_back(result);
    }
    // Returning false comes before any recording, so a Cancel the delegate does not hear leaves
    // both `cancels` and `screens` as they were.
    bool searchViewControllerDidCancel(const std::shared_ptr<ui::ViewController>& search) override {
        if (!hearsCancel) return false;
        screens.push_back(search);
        ++cancels;
        return true;
    }

    bool hearsCancel = true;
    int cancels = 0;
    std::vector<std::shared_ptr<ui::ViewController>> screens;
    std::vector<OVPlacemarkResultPtr> selected;
};

// Two kinds of time meet here. Transitions and the keyboard delay follow the manual clock and move
// only through advance(), while the service's answers arrive by themselves and need waitFor(). A
// test that uses the wrong one sees nothing happen.
class SearchViewControllerTest : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    // The members are built before this body runs, the screen among them, so the kit set-up and
    // the request manager made here count only for what the screen does from its presentation on.
    SearchViewControllerTest() {
        configureKit();
        OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL()));
        window->setDeviceSafeAreaInsets({44, 0, 34, 0});
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        screen->setDelegate(recorder);
    }
    // Dismisses without animation, since nobody moves the clock any more. Running the pending
    // tasks here lets queued work finish while the clock, the service and the other members still
    // exist.
    ~SearchViewControllerTest() override {
        if (root->presentedViewController()) root->dismissViewControllerAnimated(false, {});
        window->setRootViewController(nullptr);
        RunLoop::main().runPendingTasks();
    }

    // The order matters: moving the clock makes delayed work due, the run loop then carries it
    // out, and the layout comes last so that callers can read frames and tap positions at once.
    void advance(double seconds) {
        clock->advance(seconds);
        RunLoop::main().runPendingTasks();
        window->layoutIfNeeded();
    }
    // Fails the test after 60 seconds without the event. ASSERT_TRUE returns from this function
    // only, so the calling test runs on after such a failure and its later expectations may fail
    // as well.
    static void waitFor(const std::function<bool()>& done, const char* what = "the event waited for") {
        ASSERT_TRUE(RunLoop::main().runUntil(done, std::chrono::seconds(60))) << what << " did not come";
    }
    // Presents the screen as the directions calculation does, waits for the
    // help text and lets the keyboard come up.
    void present() {
        root->presentViewController(ui::NavigationController::create(screen), true, {});
        advance(ui::ViewController::TransitionDuration);
        waitFor([&] { return screen->helpLabel()->text().has_value(); });
        // A step of its own, because the delay counts from the end of the screen's transition.
        advance(OVSearchViewController::KeyboardDelay);
        advance(ui::ViewController::TransitionDuration); // the search bar's own presentation
    }
    const std::shared_ptr<ui::TextField>& field() { return screen->searchController()->searchBar()->searchTextField(); }
    // Inserts one char at a time, so that "Me" reports "M" and then "Me" as a keyboard would. Only
    // single-byte characters work, since a longer UTF-8 sequence would be torn apart. The text is
    // added to what the bar already holds.
    void type(const std::string& text) {
        for (const char letter : text) field()->insertText(std::string(1, letter));
    }
    // Types `text` and waits for the rows of its answer.
    void search(const std::string& text) {
        // A finished search stays with the screen until the next one replaces it, so looking at
        // isSearching() alone could accept the old one. Holding the old search also keeps its
        // address from being reused by the new one, which the comparison relies on.
        const auto before = screen->search();
        type(text);
        waitFor([&] { return screen->search() != before && !screen->search()->isSearching(); });
        RunLoop::main().runPendingTasks();
        window->layoutIfNeeded();
    }
    // Asks the screen for each cell instead of reading the visible ones, so rows outside the
    // visible part count too. A cell without text reads as an empty string.
    std::vector<std::string> rows() {
        std::vector<std::string> texts;
        const auto table = screen->tableView();
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
            const auto cell = screen->cellForRowAtIndexPath(*table, ui::IndexPath::forRow(row, 0));
            texts.push_back(cell->textLabel()->text().value_or(""));
        }
        return texts;
    }
    // The requests of the start search the service received, by their text.
    std::vector<std::string> startQueries() {
        std::vector<std::string> queries;
        for (const auto& request : service.server().requests())
            if (request.path == "/api/search/start")
                queries.push_back(samples::QueryString(request.query).value("q").value_or(""));
        return queries;
    }
    // The bounds are in the view's own coordinates; converting to a null view gives window
    // coordinates, the ones `touches` taps in.
    graphics::Point centreOf(const ui::ViewPtr& view) {
        const graphics::Rect bounds = view->bounds();
        return view->convertPointToView({bounds.midX(), bounds.midY()}, nullptr);
    }
    // Takes the row's place from the table, so the table must have been laid out with its current
    // rows first, as search() leaves it.
    graphics::Point rowCentre(int row) {
        const auto table = screen->tableView();
        const graphics::Rect rect = table->rectForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
        return table->convertPointToView({rect.midX(), rect.midY()}, nullptr);
    }
    // The sample's placemarks as a start search answers them, named anew.
    JSON startReply(const std::vector<std::string>& names) {
        // Each name goes onto a copy of the sample placemark at the same index, so the service's
        // own data stays unchanged. There can be no more names than sample placemarks, because
        // at() throws beyond the last.
        JSON results = JSON::array();
        for (std::size_t index = 0; index < names.size(); ++index) {
            JSON placemark = service.placemarks().at(index);
            placemark["name"] = names[index];
            results.push_back(std::move(placemark));
        }
        return {{"results", results}, {"next", nullptr}};
    }
    void replyToStartSearches(samples::Reply reply) { service.server().reply("GET", "/api/search/start", reply); }

    // Members are built in this order and destroyed in reverse. The clock and the other scopes
    // come first so that they are in place before the window and the screen are made and outlast
    // them.
    foundation::ManualClock::Scope clock;
    ui::Application::Scope application;
    OVDTheme::Scope theme;
    ui::SearchBar::Appearance::Scope appearance;
    OVLocationDataManager::ClientLocationDataCache::Scope locationData;
    samples::SampleEditorService service;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 390, 844});
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    OVSearchViewControllerPtr screen = std::make_shared<OVSearchViewController>(testsupport::sampleVenue());
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    // Has to stay below `window`, which it is initialised from.
    ui::TouchSynthesis touches{window};
};

// MARK: - The help text

TEST(SearchViewControllerHelpText, UpToThreeQuotedExamples) {
    // The fixed text has commas between its examples; the text made from a list has only spaces.
    const std::string fixed = "For Example: \"Main Entrance\", \"Help Desk\"";
    const struct {
        const char* name;
        // The brackets decide the JSON type: braces around "Lab" make a list of one, parentheses
        // around "Reception" a plain string, and a braced pair that starts with a string a
        // dictionary.
        std::optional<JSON> examples;
        std::string text;
    } cases[] = {
        {"a number among strings counts towards three", JSON{"Reception", 7, "Kitchen", "Library"},
         R"(For Example: "Reception" "Kitchen")"},
        {"five strings", JSON{"A", "B", "C", "D", "E"}, R"(For Example: "A" "B" "C")"},
        {"no strings among the first three", JSON{1, true, nullptr, "Kitchen"}, "For Example:"},
        {"one", JSON{"Lab"}, R"(For Example: "Lab")"},
        {"empty", JSON::array(), fixed},
        {"missing", std::nullopt, fixed},
        {"not a list", JSON("Reception"), fixed},
        {"a dictionary", JSON{{"first", "Reception"}}, fixed},
    };
    // In the first case the limit takes in "Reception", 7 and "Kitchen"; the 7 is dropped and
    // "Library" is never reached, which leaves two examples. A list with entries but no usable
    // string gives the bare "For Example:", whereas an empty one falls back to the fixed text.
    for (const auto& c : cases)
        EXPECT_EQ(OVSearchViewController::helpTextForExamples(c.examples ? &*c.examples : nullptr), c.text) << c.name;
}

// MARK: - The screen

TEST_F(SearchViewControllerTest, TheScreenAsBuilt) {
    EXPECT_EQ(screen->navigationItem()->title(), "Search");
    EXPECT_EQ(screen->edgesForExtendedLayout(), ui::RectEdgeNone);
    // Presented by hand, since present() returns only once the help text is there and the label
    // has to be seen without it first.
    root->presentViewController(ui::NavigationController::create(screen), true, {});
    EXPECT_FALSE(screen->helpLabel()->text()) << "no text until the examples arrive";
    EXPECT_FALSE(screen->helpLabel()->isHidden());
    advance(ui::ViewController::TransitionDuration);

    EXPECT_EQ(screen->style(), ui::TableViewStyle::Plain);
    EXPECT_TRUE(screen->definesPresentationContext());
    EXPECT_NE(screen->tableView()->tableFooterView(), nullptr);
    const auto& search = screen->searchController();
    EXPECT_EQ(screen->navigationItem()->searchController(), search);
    EXPECT_FALSE(screen->navigationItem()->hidesSearchBarWhenScrolling());
    EXPECT_EQ(screen->navigationController()->navigationBar()->searchBar(), search->searchBar());
    EXPECT_EQ(search->searchResultsController(), nullptr);
    EXPECT_FALSE(search->obscuresBackgroundDuringPresentation());
    // The cast picks the interface's own part of the screen, whose address can differ from that of
    // the whole object. The lock() shows that the search controller refers to the screen weakly
    // and does not keep it alive.
    EXPECT_EQ(search->searchResultsUpdater().lock().get(), static_cast<ui::SearchResultsUpdating*>(screen.get()));
    EXPECT_EQ(search->searchBar()->delegate().lock().get(), static_cast<ui::SearchBarDelegate*>(screen.get()));
    EXPECT_EQ(search->searchBar()->placeholder(), "Choose starting location");
    EXPECT_EQ(field()->autocapitalizationType(), ui::TextAutocapitalizationType::None);
    EXPECT_EQ(ui::SearchBar::Appearance::shared()->buttonTitleColor, OVDTheme::sharedTheme()->primaryColor());

    const auto& help = screen->helpLabel();
    EXPECT_EQ(help->font().pointSize(), OVSearchViewController::HelpTextFontSize);
    EXPECT_EQ(help->textColor(), graphics::Color::white(0.5, 1.0));
    EXPECT_EQ(help->numberOfLines(), 0);
    EXPECT_EQ(help->textAlignment(), graphics::TextAlignment::Center);
    waitFor([&] { return help->text().has_value(); });
    EXPECT_EQ(help->text(), R"(For Example: "Reception" "Kitchen" "Meeting room")") << "the sample's examples";
    // waitFor() does not lay out, and the label's frame depends on the text that has just arrived.
    window->layoutIfNeeded();
    const graphics::Rect table = screen->tableView()->bounds();
    EXPECT_NEAR(help->frame().midY(), table.midY(), 1) << "centred over the table";
    EXPECT_NEAR(help->frame().origin.x, screen->tableView()->layoutMargins().left, 1);
}

TEST_F(SearchViewControllerTest, TheKeyboardComesUpAThirdOfASecondAfterTheScreen) {
    root->presentViewController(ui::NavigationController::create(screen), true, {});
    advance(ui::ViewController::TransitionDuration);
    // Stops 0.02 seconds short of the delay; the next step of 0.04 ends 0.02 seconds past it.
    // present() would not do here, as it runs beyond the delay.
    advance(OVSearchViewController::KeyboardDelay - 0.02);
    EXPECT_FALSE(field()->isFirstResponder());
    advance(0.04);
    EXPECT_TRUE(field()->isFirstResponder());
    EXPECT_TRUE(screen->searchController()->isActive());
}

// MARK: - Searching

// Each keystroke runs a start search of the text typed so far (the bar and
// the search controller both report it; the second search replaces the
// first); the rows are the named places of the answer, in its order.
TEST_F(SearchViewControllerTest, TypingRunsAStartSearch) {
    present();
    search("Me");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Meeting room", "Men's toilet", "Men's toilet"}));
    EXPECT_TRUE(screen->helpLabel()->isHidden());
    // Each letter's search goes on a connection of its own: the server may
    // receive them in any order.
    std::optional<samples::QueryString> sent;
    // The same text can be sent twice, once for each report of the keystroke, so the last match is
    // kept.
    for (const auto& request : service.server().requests())
        if (request.path == "/api/search/start" && samples::QueryString(request.query).value("q") == "Me")
            sent.emplace(request.query);
    ASSERT_TRUE(sent) << "no start search for \"Me\" among " << testing::PrintToString(startQueries());
    EXPECT_EQ(sent->value("appid"), "venue-1");
    EXPECT_FALSE(sent->value("point")) << "no location";
    const auto& request = screen->search()->request();
    EXPECT_EQ(request->searchType(), OVLocalSearchTypeStart);
    EXPECT_EQ(request->naturalLanguageQuery(), "Me");
    EXPECT_EQ(request->location(), nullptr);
}

TEST_F(SearchViewControllerTest, PlacesWithoutANameAreLeftOut) {
    present();
    replyToStartSearches({.body = startReply({"Kitchen", "", "Lab"}).dump()});
    search("a");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Kitchen", "Lab"}));
    replyToStartSearches({.body = startReply({"", ""}).dump()});
    // The bar now reads "ab", but the set reply answers every start search alike, whatever its
    // text.
    search("b");
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(screen->helpLabel()->isHidden()) << "hidden with no row left";
}

// Deleting the text cancels the search on its way: its late answer shows
// nothing; the table empties and the help text comes back.
TEST_F(SearchViewControllerTest, ClearingTheTextCancelsTheRunningSearch) {
    present();
    search("La");
    ASSERT_EQ(rows(), (std::vector<std::string>{"Lab"}));
    const auto gate = std::make_shared<samples::Gate>();
    replyToStartSearches({.body = startReply({"Late"}).dump(), .holdUntil = gate});
    // Counted before the deletion, as the request for the remaining "L" may arrive at any moment
    // after it. Waiting for the count to rise makes sure that the second deletion cancels a
    // request the service already holds.
    const auto requests = service.server().requestCount();
    field()->deleteBackward();
    waitFor([&] { return service.server().requestCount() > requests; });
    // Keeps the search alive after the screen has let go of it, so that its end can be checked.
    const auto held = screen->search();
    field()->deleteBackward();
    EXPECT_EQ(screen->search(), nullptr);
    EXPECT_FALSE(held->isSearching()) << "cancelled";
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(screen->helpLabel()->isHidden());
    gate->open();
    // Until the held request has left the manager: had the cancel not taken
    // it out, it would leave only once its late answer had been delivered.
    waitFor([] { return !OVEditorRequestManager::manager()->isPerformingOperations(); }, "the held request's end");
    RunLoop::main().runPendingTasks();
    window->layoutIfNeeded();
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(screen->helpLabel()->isHidden());
}

TEST_F(SearchViewControllerTest, TheSearchButtonOnlyPutsTheKeyboardAway) {
    present();
    search("Lab");
    const auto requests = service.server().requestCount();
    // The newline stands for a press of the keyboard's search button.
    field()->insertText("\n");
    RunLoop::main().runPendingTasks();
    EXPECT_FALSE(field()->isFirstResponder());
    EXPECT_EQ(service.server().requestCount(), requests);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Lab"}));
    EXPECT_NE(root->presentedViewController(), nullptr);
    EXPECT_TRUE(recorder->screens.empty());
}

TEST_F(SearchViewControllerTest, ASearchErrorIsLoggedAndTheRowsStay) {
    present();
    search("Lab");
    // Starts after the good search, so only messages from the failing one are counted.
    const testsupport::LogCapture log;
    replyToStartSearches({.status = 404, .body = R"({"detail": "Not found."})"});
    search("s");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Lab"}));
    EXPECT_TRUE(screen->helpLabel()->isHidden());
    std::size_t errors = 0;
    for (const auto& message : log.messages())
        if (message->message().starts_with("Error loading search results: ")) {
            ++errors;
            EXPECT_EQ(message->level(), OVLogLevelError);
        }
    // Not exactly one, because the bar and the search controller both report the keystroke and
    // each search may log its own failure.
    EXPECT_GE(errors, 1u);
}

// MARK: - Ending

// A tapped row goes to the delegate; the row stays selected and the screen up.
TEST_F(SearchViewControllerTest, ATappedRowGoesToTheDelegate) {
    present();
    search("Me");
    touches.tap(rowCentre(1));
    // Leaves time for a dismissal to run its course, so that finding the screen still up means
    // something.
    advance(1);
    ASSERT_EQ(recorder->selected.size(), 1u);
    // Compared by position and not by name, since rows 1 and 2 are both called "Men's toilet".
    EXPECT_EQ(recorder->selected.front(), screen->searchResults().at(1));
    EXPECT_EQ(recorder->screens.front(), screen);
    EXPECT_EQ(screen->tableView()->indexPathsForSelectedRows(),
              std::vector<ui::IndexPath>{ui::IndexPath::forRow(1, 0)});
    EXPECT_NE(root->presentedViewController(), nullptr);

    screen->setDelegate({});
    touches.tap(rowCentre(0));
    advance(1);
    EXPECT_EQ(recorder->selected.size(), 1u) << "nobody to tell";
    EXPECT_NE(root->presentedViewController(), nullptr);
}

// Cancel is the delegate's to handle, and the screen stays up until the
// delegate takes it down; without a delegate that hears it, the screen goes,
// with the navigation controller it came in.
TEST_F(SearchViewControllerTest, CancelIsTheDelegatesOrDismissesTheScreen) {
    const struct {
        const char* name;
        bool delegate;
        bool hearsCancel;
        bool staysUp;
    } cases[] = {
        {"a delegate that hears Cancel", true, true, true},
        {"a delegate that does not", true, false, false},
        {"no delegate", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new screen, without the delegate the constructor gave the first one;
        // otherwise the "no delegate" case would have one.
        screen = std::make_shared<OVSearchViewController>(testsupport::sampleVenue());
        recorder = std::make_shared<Recorder>();
        recorder->hearsCancel = c.hearsCancel;
        if (c.delegate) screen->setDelegate(recorder);
        present();
        type("K");
        touches.tap(centreOf(screen->searchController()->searchBar()->cancelButton()));
        advance(1);
        EXPECT_EQ(recorder->cancels, c.hearsCancel ? 1 : 0);
        EXPECT_EQ(root->presentedViewController() != nullptr, c.staysUp);
        if (c.staysUp) {
            EXPECT_EQ(recorder->screens.back(), screen);
        }
        if (root->presentedViewController()) root->dismissViewControllerAnimated(false, {});
        // Lets the search for "K" end before the next case replaces the screen.
        waitFor([&] { return !screen->search() || !screen->search()->isSearching(); });
    }
}

// The running search does not keep a screen that has gone; its answer then
// reaches nobody, and the search goes once it has answered.
TEST_F(SearchViewControllerTest, AScreenThatGoesTakesItsSearchAlong) {
    present();
    const auto gate = std::make_shared<samples::Gate>();
    replyToStartSearches({.body = startReply({"Late"}).dump(), .holdUntil = gate});
    type("L");
    // The request count alone would not do, because the examples of the help text come from the
    // service too.
    waitFor([&] { return service.server().requestCount() > 0 && !startQueries().empty(); });
    // Held weakly, like the screen below, as a strong reference in the test would itself keep the
    // object from going.
    const std::weak_ptr<OVLocalSearch> search = screen->search();
    root->dismissViewControllerAnimated(false, {});
    const std::weak_ptr<OVSearchViewController> gone = screen;
    screen.reset();
    // Runs what the dismissal has left queued before the check. The gate is still shut at that
    // point, so the screen is seen to go while its search is unanswered.
    RunLoop::main().runPendingTasks();
    EXPECT_TRUE(gone.expired());
    gate->open();
    waitFor([&] { return search.expired(); });
}

// MARK: - Pictures

class SearchViewControllerSnapshots : public SearchViewControllerTest {
protected:
    // Lays out first, so that the picture shows the latest rows and text. The manual clock stands
    // still meanwhile, which keeps animations at the same point in each run.
    graphics::ImagePtr render() {
        window->layoutIfNeeded();
        return ui::Renderer(2).renderView(*window);
    }
};

TEST_F(SearchViewControllerSnapshots, TheHelpText) {
    present();
    EXPECT_SNAPSHOT(*render(), "search_view_help", 16);
}

TEST_F(SearchViewControllerSnapshots, Results) {
    present();
    search("Me");
    EXPECT_SNAPSHOT(*render(), "search_view_results", 16);
}

} // namespace
