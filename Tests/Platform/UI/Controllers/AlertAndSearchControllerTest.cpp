/*
 * Drives alerts, action sheets, search controllers and the share sheet through a real window, with
 * time on a manual clock. The tests present a controller from the root or from content shown by
 * it, send touches straight to its buttons or text to its field, and advance 0.3 s so that a
 * presentation or dismissal can end. They then check who presents whom, the frames, the hit-tested
 * view and the order of delegate calls. The snapshot tests present without animation and compare a
 * rendering of the whole window with a named image.
 */
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Controllers/ActivityViewController.h"
#include "Platform/UI/Controllers/AlertController.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/SearchController.h"
#include "Platform/UI/Controllers/TableViewController.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using graphics::Rect;
using ui::AlertAction;
using ui::AlertActionStyle;
using ui::AlertController;
using ui::AlertControllerStyle;

namespace {

// Puts a plain root controller on screen in a key window of 390 by 844 points, from which the
// tests present what they examine.
class AlertAndSearch : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the window is made under the test's
    // own application and clock.
    AlertAndSearch() {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // The body runs before the members are destroyed, so tasks still queued find the window, the
    // clock and the application in place.
    ~AlertAndSearch() override { foundation::RunLoop::main().runPendingTasks(); }

    // Declared before the window and the root, so it is set up before them and outlives them; the
    // same goes for the clock.
    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, 390, 844});
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
};

TEST_F(AlertAndSearch, AlertsKeepTheirRules) {
    const auto sheet =
        AlertController::alertControllerWithTitle("Share", std::nullopt, AlertControllerStyle::ActionSheet);
    sheet->addAction(AlertAction::actionWithTitle("Cancel", AlertActionStyle::Cancel, nullptr));
    // A sheet takes one cancel action and throws on a second. The count of 1 below shows that the
    // refused action was not kept.
    EXPECT_THROW(sheet->addAction(AlertAction::actionWithTitle("Close", AlertActionStyle::Cancel, nullptr)),
                 foundation::Exception);
    // Text fields belong to alerts, so an action sheet throws even for a null handler.
    EXPECT_THROW(sheet->addTextFieldWithConfigurationHandler(nullptr), foundation::Exception);
    EXPECT_EQ(sheet->actions().size(), 1u);
    EXPECT_EQ(sheet->modalPresentationStyle(), ui::ModalPresentationStyle::OverFullScreen);

    const auto alert = AlertController::alertControllerWithTitle("Sign in", "Your name", AlertControllerStyle::Alert);
    alert->addTextFieldWithConfigurationHandler([](ui::TextField& field) { field.setPlaceholder("Name"); });
    const auto ok = AlertAction::actionWithTitle("OK", AlertActionStyle::Default, nullptr);
    alert->addAction(ok);
    alert->setPreferredAction(ok);
    // The preferred action must be one the alert already holds. This one was never added, so it
    // throws, while ok was added first and is accepted.
    EXPECT_THROW(alert->setPreferredAction(AlertAction::actionWithTitle("X", AlertActionStyle::Default, nullptr)),
                 foundation::Exception);
    ASSERT_EQ(alert->textFields().size(), 1u);
    EXPECT_EQ(alert->textFields()[0]->placeholder(), "Name");
}

// An alert over the full screen leaves the controller beneath on screen; a
// disabled action does nothing.
TEST_F(AlertAndSearch, AlertActionsDismissThenRunTheirHandler) {
    // The handlers hold this local by reference, so they must not run after the test body has
    // returned.
    std::vector<std::string> handled;
    const auto alert = AlertController::alertControllerWithTitle("Title", "Message", AlertControllerStyle::Alert);
    const auto later = AlertAction::actionWithTitle(
        "Later", AlertActionStyle::Default, [&](const ui::AlertActionPtr& a) { handled.push_back(*a->title()); });
    later->setEnabled(false);
    alert->addAction(later);
    alert->addAction(AlertAction::actionWithTitle(
        "Delete", AlertActionStyle::Destructive, [&](const ui::AlertActionPtr& a) { handled.push_back(*a->title()); }));
    root->presentViewController(alert, true, nullptr);
    // Lets the animated presentation end before the view tree and the buttons are examined.
    clock->advance(0.3);
    EXPECT_EQ(root->view()->window(), window);
    window->layoutIfNeeded();
    // Buttons stand in the order their actions were added: Later at 0, Delete at 1.
    const auto& buttons = alert->actionButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->frame().size.width, 135) << "two actions side by side";

    // Later is still disabled, so the touch neither runs its handler nor dismisses the alert.
    buttons[0]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(root->presentedViewController(), alert);
    // Enabling the action afterwards must not bring the earlier touch back: the final list holds
    // "Delete" alone.
    later->setEnabled(true);
    buttons[1]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The touch only starts the dismissal. The handler waits until the alert has gone, so a
    // handler can present something else from the same controller.
    EXPECT_TRUE(handled.empty());
    clock->advance(0.3);
    EXPECT_EQ(handled, (std::vector<std::string>{"Delete"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// Writes the delegate calls and the result updates into one list. A test sets the same object in
// both roles, so the list shows how the two kinds of call interleave.
class SearchRecorder : public ui::SearchControllerDelegate, public ui::SearchResultsUpdating {
public:
    std::vector<std::string> events;

    void willPresentSearchController(ui::SearchController&) override { events.push_back("willPresent"); }
    void didPresentSearchController(ui::SearchController&) override { events.push_back("didPresent"); }
    void willDismissSearchController(ui::SearchController&) override { events.push_back("willDismiss"); }
    void didDismissSearchController(ui::SearchController&) override { events.push_back("didDismiss"); }
    void updateSearchResultsForSearchController(ui::SearchController& controller) override {
        // The text is read at the time of the call, and the quotes keep an empty search visible as
        // "update ''".
        events.push_back("update '" + controller.searchBar()->text() + "'");
    }
};

TEST_F(AlertAndSearch, SearchBecomesActiveWhileTheBarIsEdited) {
    const auto results = std::make_shared<ui::ViewController>();
    const auto search = ui::SearchController::create(results);
    const auto recorder = std::make_shared<SearchRecorder>();
    search->setDelegate(recorder);
    search->setSearchResultsUpdater(recorder);
    const auto& bar = search->searchBar();
    // Here the bar is an ordinary subview of the root's view, so the root is the controller that
    // presents the search.
    root->view()->addSubview(bar);
    window->layoutIfNeeded();

    // Focus alone starts the search: it is active, shows its cancel button and is presented before
    // the clock has moved.
    EXPECT_TRUE(bar->becomeFirstResponder());
    EXPECT_TRUE(search->isActive());
    EXPECT_TRUE(bar->showsCancelButton());
    EXPECT_EQ(root->presentedViewController(), search);
    clock->advance(0.3);
    EXPECT_EQ(results->view()->superview(), search->view());
    // The first update comes with the empty text, between the two presentation calls, so results
    // can be filled before the search has fully appeared.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"willPresent", "update ''", "didPresent"}));

    recorder->events.clear();
    // Each letter gives one update with the whole text so far, not just the new letter.
    for (const char* letter : {"c", "a", "f"}) bar->searchTextField()->insertText(letter);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"update 'c'", "update 'ca'", "update 'caf'"}));

    recorder->events.clear();
    // Cancel ends the active state, empties the text and gives up the focus at once; only
    // didDismiss waits for the animation. Emptying the text sends no further update, as the list
    // below shows.
    bar->cancelButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(search->isActive());
    EXPECT_EQ(bar->text(), "");
    EXPECT_FALSE(bar->searchTextField()->isFirstResponder());
    clock->advance(0.3);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"willDismiss", "didDismiss"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// A delegate that takes the whole screen away on Cancel: the search steps
// down first and its dismissal ends, told once, with the screen's.
class ClosesOnCancel : public ui::SearchBarDelegate {
public:
    explicit ClosesOnCancel(std::shared_ptr<ui::ViewController> root) : root_(std::move(root)) {}
    bool closed = false;

    void searchBarCancelButtonClicked(ui::SearchBar&) override {
        // The completion uses this, so the object has to live until the dismissal has ended. The
        // test holds it in closer for that time.
        root_->dismissViewControllerAnimated(true, [this] { closed = true; });
    }

private:
    std::shared_ptr<ui::ViewController> root_;
};

TEST_F(AlertAndSearch, CancelThatClosesTheScreenEndsTheSearchToo) {
    const auto content = std::make_shared<ui::ViewController>();
    // Makes content the presenter of the search. The search then stands inside the screen that the
    // delegate closes, which is the nesting this test needs.
    content->setDefinesPresentationContext(true);
    const auto search = ui::SearchController::create(nullptr);
    const auto recorder = std::make_shared<SearchRecorder>();
    // Only the delegate role is set here, so the list holds no updates.
    search->setDelegate(recorder);
    content->navigationItem()->setSearchController(search);
    root->presentViewController(ui::NavigationController::create(content), true, nullptr);
    clock->advance(0.3);
    const auto closer = std::make_shared<ClosesOnCancel>(root);
    const auto& bar = search->searchBar();
    bar->setDelegate(closer);
    ASSERT_TRUE(bar->becomeFirstResponder());
    clock->advance(0.3);
    // Two presentations are now stacked: the root shows the navigation controller and content
    // shows the search. Without this state the rest would prove nothing.
    ASSERT_EQ(content->presentedViewController(), search);

    recorder->events.clear();
    bar->cancelButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    clock->advance(0.3);
    EXPECT_TRUE(closer->closed) << "the screen did not go";
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Two causes end the search, its own cancel and the loss of the screen beneath it, yet each
    // delegate call may come only once.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"willDismiss", "didDismiss"}));
    EXPECT_FALSE(search->isActive());
}

// A search controller held by a navigation item: its bar stands under the
// title, the content starts below it, and, active, the search covers only
// the item controller's view (which defines the presentation context).
// Without a results controller and without dimming, a touch on the content
// reaches the content.
TEST_F(AlertAndSearch, ASearchBarInTheNavigationBar) {
    // The top inset of 44 is what makes the navigation bar start its own 44 points lower.
    window->setDeviceSafeAreaInsets({44, 0, 34, 0});
    const auto content = std::make_shared<ui::ViewController>();
    // Keeps the content from reaching under the bar, so its view starts where the bar ends.
    content->setEdgesForExtendedLayout(ui::RectEdgeNone);
    content->setDefinesPresentationContext(true);
    const auto search = ui::SearchController::create(nullptr);
    search->setObscuresBackgroundDuringPresentation(false);
    content->navigationItem()->setSearchController(search);
    const auto navigation = ui::NavigationController::create(content);
    root->presentViewController(navigation, false, nullptr);
    window->layoutIfNeeded();

    const auto& navigationBar = navigation->navigationBar();
    EXPECT_EQ(navigationBar->searchBar(), search->searchBar());
    // The bar covers the 44 point inset, 44 points for the title and the search bar. The content
    // starts at 144, so the search bar takes the 56 points from 88 on, and 700 of the window's 844
    // points are left.
    EXPECT_EQ(navigationBar->frame(), (Rect{0, 0, 390, 44 + 44 + ui::SearchBar::Height}));
    EXPECT_EQ(search->searchBar()->frame(), (Rect{0, 88, 390, ui::SearchBar::Height}));
    EXPECT_EQ(content->view()->frame(), (Rect{0, 144, 390, 844 - 144}));

    // In window coordinates this view spans y from 144 to 244, so the touch at (100, 200) below
    // falls on it.
    auto tapped = std::make_shared<ui::View>(Rect{0, 0, 390, 100});
    content->view()->addSubview(tapped);
    ASSERT_TRUE(search->searchBar()->becomeFirstResponder());
    clock->advance(0.3);
    EXPECT_EQ(content->presentedViewController(), search);
    EXPECT_EQ(search->presentingViewController(), content);
    EXPECT_EQ(search->view()->frame(), content->view()->frame());
    EXPECT_EQ(window->hitTest({100, 200}, nullptr), tapped);

    // Changed while the search is already on screen: the same touch now has to stop at the
    // search's view.
    search->setObscuresBackgroundDuringPresentation(true);
    EXPECT_EQ(window->hitTest({100, 200}, nullptr), search->view()) << "a dimmed background takes the touch";

    // Taking the search controller off the item removes its bar, and the height falls back to 44 +
    // 44 = 88.
    content->navigationItem()->setSearchController(nullptr);
    window->layoutIfNeeded();
    EXPECT_EQ(navigationBar->searchBar(), nullptr);
    EXPECT_EQ(navigationBar->frame().size.height, 88);
}

// The colour given to search bar buttons reaches every bar at its next
// layout.
TEST_F(AlertAndSearch, SearchBarButtonsTakeTheAppearanceColour) {
    const ui::SearchBar::Appearance::Scope appearance;
    const auto bar = ui::SearchBar::create();
    root->view()->addSubview(bar);
    window->layoutIfNeeded();
    // Without an appearance colour the button reports no colour of its own.
    EXPECT_EQ(bar->cancelButton()->titleColorForState(ui::ControlStateNormal), std::nullopt);
    appearance->buttonTitleColor = graphics::Color::rgba(0.8, 0.1, 0.1, 1);
    // Setting the appearance does not touch a bar that is already laid out. The bar has to be
    // marked, or layoutIfNeeded would have nothing to do.
    bar->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_EQ(bar->cancelButton()->titleColorForState(ui::ControlStateNormal), graphics::Color::rgba(0.8, 0.1, 0.1, 1));
}

// Alerts and search bars as a user sees them, on a notched phone over a
// screen with some text on it.
class AlertAndSearchSnapshots : public AlertAndSearch {
protected:
    // Runs after the base constructor, so the root is already in the visible window. The label
    // gives the picture something to show beneath alerts.
    AlertAndSearchSnapshots() {
        window->setDeviceSafeAreaInsets({44, 0, 34, 0});
        root->view()->setBackgroundColor(graphics::Color::white());
        auto text = std::make_shared<ui::Label>(Rect{20, 60, 350, 120});
        // Zero lifts the limit on lines, which a text with a line break and a long second line
        // needs.
        text->setNumberOfLines(0);
        text->setText("Level 2, North Tower\nMeeting rooms, the library and the caf\u00e9 are on this floor.");
        root->view()->addSubview(text);
    }

    graphics::ImagePtr render() {
        // Layout comes first, as views added or presented just before would otherwise be drawn
        // without their final frames.
        window->layoutIfNeeded();
        return ui::Renderer(2).renderView(*window);
    }
};

TEST_F(AlertAndSearchSnapshots, AlertWithTitleMessageAndTwoActions) {
    const auto alert = AlertController::alertControllerWithTitle(
        "Remove this place?", "It will no longer show in your saved places.", AlertControllerStyle::Alert);
    alert->addAction(AlertAction::actionWithTitle("Cancel", AlertActionStyle::Cancel, nullptr));
    alert->addAction(AlertAction::actionWithTitle("Remove", AlertActionStyle::Destructive, nullptr));
    // Presented without animation, so the alert can be drawn in its final state without moving the
    // clock.
    root->presentViewController(alert, false, nullptr);
    EXPECT_SNAPSHOT(*render(), "alert_title_message_two_actions", 16);
}

TEST_F(AlertAndSearchSnapshots, ActionSheetWithADestructiveActionAndCancel) {
    const auto sheet =
        AlertController::alertControllerWithTitle("Share this place", std::nullopt, AlertControllerStyle::ActionSheet);
    sheet->addAction(AlertAction::actionWithTitle("Copy Link", AlertActionStyle::Default, nullptr));
    sheet->addAction(AlertAction::actionWithTitle("Send by Mail", AlertActionStyle::Default, nullptr));
    sheet->addAction(AlertAction::actionWithTitle("Remove from Saved", AlertActionStyle::Destructive, nullptr));
    sheet->addAction(AlertAction::actionWithTitle("Cancel", AlertActionStyle::Cancel, nullptr));
    root->presentViewController(sheet, false, nullptr);
    EXPECT_SNAPSHOT(*render(), "action_sheet_destructive_and_cancel", 16);
}

// Empty with its placeholder, typing (the clear button shows), and with
// the cancel button beside the field.
TEST_F(AlertAndSearchSnapshots, SearchBarStates) {
    std::vector<std::shared_ptr<ui::SearchBar>> bars;
    for (int index = 0; index < 3; ++index) {
        auto bar = ui::SearchBar::create();
        // With a height of 56 the bars stand at y = 200, 256 and 312, one directly under the
        // other.
        bar->setFrame({0, 200 + ui::SearchBar::Height * index, 390, ui::SearchBar::Height});
        bar->setPlaceholder("Search places");
        root->view()->addSubview(bar);
        bars.push_back(std::move(bar));
    }
    window->layoutIfNeeded();
    // These bars belong to no search controller, so focus changes the bar itself and presents
    // nothing over the other two.
    ASSERT_TRUE(bars[1]->becomeFirstResponder());
    for (const char* letter : {"C", "a", "f", "e"}) bars[1]->searchTextField()->insertText(letter);
    bars[2]->setText("Library");
    // The second argument turns the animation off, so the button is in place when the picture is
    // drawn.
    bars[2]->setShowsCancelButton(true, false);
    EXPECT_SNAPSHOT(*render(), "search_bar_states", 16);
}

// A bar in a table's header: active, the search covers the content below
// the bar, which stays visible and takes its touches (its cancel button).
TEST_F(AlertAndSearch, ASearchBarInATableHeaderStaysUncovered) {
    const auto content = std::make_shared<ui::TableViewController>();
    content->setDefinesPresentationContext(true);
    const auto results = std::make_shared<ui::ViewController>();
    const auto search = ui::SearchController::create(results);
    content->tableView()->setTableHeaderView(search->searchBar());
    root->presentViewController(content, false, nullptr);
    window->layoutIfNeeded();
    // Taken in window coordinates before the search starts; the search's frame is measured against
    // it afterwards.
    const Rect bar = search->searchBar()->convertRectToView(search->searchBar()->bounds(), nullptr);
    EXPECT_EQ(bar, (Rect{0, 0, 390, ui::SearchBar::Height}));

    ASSERT_TRUE(search->searchBar()->becomeFirstResponder());
    clock->advance(0.3);
    window->layoutIfNeeded();
    EXPECT_EQ(search->presentingViewController(), content);
    // The bar ends at y = 56, so the search gets the 788 points below it and leaves the header
    // free.
    EXPECT_EQ(search->view()->frame(), (Rect{0, bar.maxY(), 390, 844 - bar.maxY()}));
    EXPECT_EQ(results->view()->frame().size, search->view()->bounds().size);
    const auto& cancel = search->searchBar()->cancelButton();
    // The touch goes through the whole window, so it reaches the button only if nothing of the
    // search lies over the bar.
    EXPECT_EQ(window->hitTest(cancel->convertPointToView(cancel->bounds().center(), nullptr), nullptr), cancel);
}

// The share sheet keeps what it would share and lists it, a file by its
// name; its Cancel button closes it.
TEST_F(AlertAndSearch, TheShareSheetKeepsItsItems) {
    // One item of each kind: the text is listed as it is, while the file's path is cut to its last
    // part in the message below.
    const auto sheet = std::make_shared<ui::ActivityViewController>(std::vector<ui::ActivityItem>{
        ui::ActivityItem::text("Here are my campaign logs."), ui::ActivityItem::fileURL("/tmp/app/CampaignLogs.txt")});
    // A system item made without a title has to bring its own image. As a template it is drawn in
    // the tint colour.
    const auto anchor = std::make_shared<ui::BarButtonItem>(ui::BarButtonSystemItem::Action, nullptr, std::nullopt);
    EXPECT_EQ(anchor->title(), std::nullopt);
    ASSERT_NE(anchor->image(), nullptr) << "the share symbol";
    EXPECT_EQ(anchor->image()->renderingMode(), graphics::ImageRenderingMode::AlwaysTemplate);
    sheet->setPopoverBarButtonItem(anchor);
    root->presentViewController(sheet, true, nullptr);
    clock->advance(0.3);

    EXPECT_EQ(sheet->activityItems()[1], ui::ActivityItem::fileURL("/tmp/app/CampaignLogs.txt"));
    EXPECT_EQ(sheet->popoverBarButtonItem(), anchor);
    EXPECT_EQ(sheet->alertTitle(), "Share");
    EXPECT_EQ(sheet->message(), "Here are my campaign logs.\nCampaignLogs.txt");
    window->layoutIfNeeded();
    // Cancel is the sheet's single action button, so index 0 is the one that closes it.
    ASSERT_EQ(sheet->actionButtons().size(), 1u);
    sheet->actionButtons()[0]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    clock->advance(0.3);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

} // namespace
