// The page view controller in a real window inside a navigation
// controller: sections as cells, taps, pull to refresh, page updates that
// keep updatable sections, the operation queue and the bar contents.

#include "EmbeddedLibs/LYPageLayout/LYPageViewController.h"

#include "EmbeddedLibs/LYPageLayout/LYListCell.h"
#include "EmbeddedLibs/LYPageLayout/LYListSection.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/UI/Controllers/BarButtonItem.h"
#include "Platform/UI/Controls/RefreshControl.h"
#include "Platform/UI/Views/AccessibilityNotifications.h"
#include "Tests/EmbeddedLibs/LYPageLayout/PageScene.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

using lypagetests::Row;
using lypagetests::ScriptedPage;
using lypagetests::SpecialRow;

// An operation that notes whether it ran.
struct Work {
    // The operation's lambda holds its own reference to the flag, so copies of a Work share one
    // flag and it lives as long as the operation does. It is atomic because the queue may run the
    // operation on another thread. It has to be declared before `operation`, whose initializer
    // reads it.
    std::shared_ptr<std::atomic<bool>> ran = std::make_shared<std::atomic<bool>>(false);
    foundation::OperationPtr operation =
        std::make_shared<foundation::BlockOperation>([ran = ran] { ran->store(true); });
};

class LYPageViewControllerTest : public lypagetests::PageScene {
protected:
    std::shared_ptr<ScriptedPage> page = std::make_shared<ScriptedPage>();

    // Appends to the page and returns the row, so a test can give it work or accepted names before
    // the controller is created. A controller that already exists sees added rows after
    // `page->update()`.
    std::shared_ptr<Row> row(const std::string& name, double height = 44) {
        auto made = std::make_shared<Row>(name, height);
        page->rows.push_back(made);
        return made;
    }
    // The titles of the cells on screen, top to bottom.
    static std::vector<std::string> shownTitles(LYPageViewController& controller) {
        // The cast requires every visible cell to be an LYListCell. A cell without a title appears
        // as "?", so it still shows up in a comparison instead of being dropped.
        std::vector<std::string> titles;
        for (const auto& cell : controller.collectionView()->visibleCells())
            titles.push_back(static_cast<LYListCell&>(*cell).title().value_or("?"));
        return titles;
    }
};

TEST_F(LYPageViewControllerTest, ShowsEverySectionAsOneCellInPageOrder) {
    const auto first = row("Beacons", 50);
    const auto second = row("Accuracy", 60);
    const auto third = row("Floor", 70);
    const auto controller = LYPageViewController::create(page);
    show(controller);
    const auto& view = controller->collectionView();

    EXPECT_EQ(controller->view(), view);
    EXPECT_EQ(view->numberOfSections(), 3);
    for (int section = 0; section < 3; ++section) EXPECT_EQ(view->numberOfItemsInSection(section), 1);
    EXPECT_EQ(shownTitles(*controller), (std::vector<std::string>{"Beacons", "Accuracy", "Floor"}));
    // Sections are stacked without gaps: the second starts at 50, below the first, and the third
    // at 50 + 60 = 110.
    EXPECT_EQ(view->cellForItemAtIndexPath(ui::IndexPath::forItem(0, 1))->frame(), (graphics::Rect{0, 50, 320, 60}));
    EXPECT_EQ(view->cellForItemAtIndexPath(ui::IndexPath::forItem(0, 2))->frame(), (graphics::Rect{0, 110, 320, 70}));

    // Each section is set up once, with the controller as its delegate.
    for (const auto& shown : {first, second, third}) {
        EXPECT_EQ(shown->setups, 1);
        // The controller is cast to the delegate type first, so that both sides are compared as
        // pointers to the same base. The page's delegate below is compared in the same way.
        EXPECT_EQ(shown->delegate().get(), static_cast<LYSectionDelegate*>(controller.get()));
    }
    EXPECT_EQ(page->delegate().get(), static_cast<LYPageDelegate*>(controller.get()));
    // One sizing cell for the one cell class.
    ASSERT_EQ(controller->sizingCells().size(), 1u);
    EXPECT_TRUE(controller->sizingCells().contains("LYListCell"));

    // Measured against the full width and the height above the home indicator.
    const graphics::EdgeInsets insets = view->adjustedContentInset();
    // The window is 480 high, so 392 points are left below the 88 taken by the bars. As the view
    // itself starts under the bars, its top inset is 0; only the 34 points at the bottom are
    // added.
    EXPECT_EQ(view->frame(), (graphics::Rect{0, 88, 320, 392})) << "below the status bar and the navigation bar";
    EXPECT_EQ(insets.top, 0);
    EXPECT_EQ(insets.bottom, 34);
    // Stops here if the row was never measured, since the next line reads the optional's value.
    ASSERT_TRUE(first->offered);
    EXPECT_EQ(*first->offered, (graphics::Size{320, 392 - 34}));
}

// With no content to scroll, the list can be pulled down only because vertical bouncing is forced
// on. Without that, a page that starts out empty could not be refreshed by pulling.
TEST_F(LYPageViewControllerTest, APageWithoutSectionsShowsAnEmptyBouncingList) {
    const auto controller = LYPageViewController::create(page);
    show(controller);
    const auto& view = controller->collectionView();
    EXPECT_EQ(view->numberOfSections(), 0);
    EXPECT_TRUE(view->alwaysBounceVertical());
    EXPECT_EQ(view->keyboardDismissMode(), ui::ScrollViewKeyboardDismissMode::OnDrag);
    EXPECT_EQ(view->backgroundColor(), graphics::Color::white());
    EXPECT_TRUE(view->visibleCells().empty());
}

// Which shown objects a page update keeps: an old section of exactly the
// candidate's class that accepts the candidate takes its place (first
// candidate first, each old section once); the others are new and set up,
// and the old sections left over have their operations cancelled.
TEST_F(LYPageViewControllerTest, APageUpdateKeepsTheSectionsThatUpdateInPlace) {
    struct OldRow {
        std::string name;
        // The names of the candidates this row agrees to turn into. An empty list declines them
        // all.
        std::vector<std::string> accepts;
        // Makes the row a SpecialRow, which differs from the candidates' class, so it must be
        // passed over even if it accepts the name.
        bool special = false;
    };
    struct Case {
        std::string name;
        std::vector<OldRow> old;
        std::vector<std::string> updated;
        // For each new position: the name of the old row kept there, or "" for a new one.
        std::vector<std::string> kept;
        // The old rows whose operations are cancelled.
        std::vector<std::string> cancelled;
    };
    // Candidates are taken in their new order. With one old row that accepts both x and y, x gets
    // it and y is new. If it accepts only y, x is declined and becomes new, then y takes the old
    // row over at position 1. In the subclass case the names match but the classes do not, so the
    // old row leaves and its work is cancelled.
    const std::vector<Case> cases = {
        {"every old row accepts", {{"a", {"a2"}}, {"b", {"b2"}}}, {"a2", "b2"}, {"a", "b"}, {}},
        {"kept rows move with the page", {{"a", {"a2"}}, {"b", {"b2"}}}, {"b2", "a2"}, {"b", "a"}, {}},
        {"one old row, two candidates", {{"a", {"x", "y"}}}, {"x", "y"}, {"a", ""}, {}},
        {"the first candidate it accepts", {{"a", {"y"}}}, {"x", "y"}, {"", "a"}, {}},
        {"a subclass is never reused", {{"a", {"n"}, true}}, {"n"}, {""}, {"a"}},
        {"a declining row leaves", {{"a", {}}, {"b", {"b2"}}}, {"b2", "c"}, {"b", ""}, {"a"}},
        {"all rows leave", {{"a", {"a2"}}}, {}, {}, {"a"}},
    };
    for (const auto& c : cases) {
        // The page is a fixture member shared by all cases, so the rows of the previous case have
        // to go first.
        page->rows.clear();
        std::vector<std::shared_ptr<Row>> old;
        std::vector<Work> work;
        for (const auto& spec : c.old) {
            auto shown = spec.special ? std::make_shared<SpecialRow>(spec.name) : std::make_shared<Row>(spec.name);
            shown->accepts = spec.accepts;
            // `work`, `old` and `c.old` grow in step, so one index finds a row's spec, its object
            // and its operation in the checks below.
            work.emplace_back();
            shown->work = {work.back().operation};
            old.push_back(shown);
            page->rows.push_back(shown);
        }
        // The controller takes in the old rows here but is never shown, so its queue stays
        // suspended. The operations cannot run before the update, and whether they are cancelled
        // depends on the update alone.
        const auto controller = LYPageViewController::create(page);
        std::vector<std::shared_ptr<Row>> offered;
        page->rows.clear();
        for (const auto& name : c.updated) {
            offered.push_back(std::make_shared<Row>(name));
            page->rows.push_back(offered.back());
        }
        page->update();

        const auto& shown = controller->sections();
        // The loop uses positions in `c.kept`, so a different count has to end the test here.
        ASSERT_EQ(shown.size(), c.kept.size()) << c.name;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            auto& now = static_cast<Row&>(*shown[i]);
            // A new position must hold the very object the page offered, set up exactly once.
            if (c.kept[i].empty()) {
                EXPECT_EQ(shown[i], offered[i]) << c.name << ": position " << i;
                EXPECT_EQ(now.setups, 1) << c.name << ": position " << i;
                continue;
            }
            // Looks for the same object, not an equal name: a kept row has already taken over the
            // candidate's name. For "a" kept for "a2", the object is the old one, its spec still
            // says "a" and its name now reads "a2".
            const auto kept = std::find_if(old.begin(), old.end(), [&](const auto& r) { return r == shown[i]; });
            ASSERT_NE(kept, old.end()) << c.name << ": position " << i << " is not an old row";
            EXPECT_EQ(c.old[kept - old.begin()].name, c.kept[i]) << c.name << ": position " << i;
            EXPECT_EQ(now.name, c.updated[i]) << c.name << ": took over the newer row's contents";
            EXPECT_EQ(now.setups, 1) << c.name << ": not set up again";
        }
        // Rows that were kept are checked too, since cancelling their work would stop something
        // that is still on the page.
        for (std::size_t i = 0; i < old.size(); ++i) {
            const bool cancelled =
                std::find(c.cancelled.begin(), c.cancelled.end(), c.old[i].name) != c.cancelled.end();
            EXPECT_EQ(work[i].operation->isCancelled(), cancelled) << c.name << ": " << c.old[i].name;
        }
        EXPECT_EQ(controller->collectionView()->numberOfSections(), int(c.kept.size())) << c.name;
    }
}

// A page that keeps its section objects and hands them out again (changing
// a row's texts, then telling the controller) keeps them shown as they are:
// set up once, their work queued once and not cancelled.
TEST_F(LYPageViewControllerTest, ASectionHandedOutAgainStaysAsItIs) {
    Work work;
    const auto scanning = row("Scanning");
    scanning->work = {work.operation};
    const auto controller = LYPageViewController::create(page);
    show(controller);
    const auto added = std::make_shared<Row>("Added");
    // The same object is now in both the old and the new list, moved from position 0 to 1. Taken
    // for a new section, it would be set up and queued again; taken for one left over, its work
    // would be cancelled.
    page->rows.insert(page->rows.begin(), added);
    scanning->name = "Idle";
    EXPECT_NO_THROW(page->update());
    settle();
    EXPECT_EQ(controller->sections(), (std::vector<LYSectionPtr>{added, scanning}));
    EXPECT_EQ(scanning->setups, 1);
    EXPECT_EQ(added->setups, 1);
    EXPECT_FALSE(work.operation->isCancelled());
    // The object did not change, only its name, so this shows that the update redraws the cell of
    // a section that stays.
    EXPECT_EQ(shownTitles(*controller), (std::vector<std::string>{"Added", "Idle"}));
}

TEST_F(LYPageViewControllerTest, KeptSectionsAreRedrawnWithTheirNewContents) {
    const auto status = row("Scanning");
    status->accepts = {"Idle"};
    const auto controller = LYPageViewController::create(page);
    show(controller);
    // The page hands out a different object that the shown row accepts. The controller must keep
    // `status` and let it take over the text, and the cell on screen must follow.
    page->rows = {std::make_shared<Row>("Idle")};
    page->update();
    settle();
    EXPECT_EQ(controller->sections().front(), status);
    EXPECT_EQ(shownTitles(*controller), (std::vector<std::string>{"Idle"}));
}

TEST_F(LYPageViewControllerTest, OperationsRunOnlyWhileThePageIsOnScreen) {
    Work early;
    // The operation is queued as soon as the controller is created, while the queue is still
    // suspended.
    row("Early")->work = {early.operation};
    const auto controller = LYPageViewController::create(page);
    EXPECT_EQ(controller->opQueue()->maxConcurrentOperationCount(), 5);
    EXPECT_TRUE(controller->opQueue()->isSuspended()) << "queued, but waiting for the page to appear";
    EXPECT_FALSE(early.ran->load());

    const auto navigation = show(controller);
    EXPECT_FALSE(controller->opQueue()->isSuspended());
    // Waiting blocks this thread, which is fine only once the queue is running; on a suspended
    // queue it would not return. Hence the check of the suspended state just before.
    early.operation->waitUntilFinished();
    EXPECT_TRUE(early.ran->load());

    // Covered by another page: the queue stops; work added meanwhile waits.
    navigation->pushViewController(LYPageViewController::create(std::make_shared<ScriptedPage>()), false);
    settle();
    EXPECT_TRUE(controller->opQueue()->isSuspended());
    Work waiting;
    Work dropped;
    row("Waiting")->work = {waiting.operation};
    const auto leaving = row("Leaving");
    leaving->work = {dropped.operation};
    // Takes in the two new rows and queues their work. Early's row is handed out again and stays.
    page->update();
    EXPECT_FALSE(waiting.operation->isExecuting() || waiting.operation->isFinished());

    // A section that leaves before its work ran has it cancelled.
    page->rows.pop_back();
    page->update();
    EXPECT_TRUE(dropped.operation->isCancelled());
    EXPECT_FALSE(waiting.operation->isCancelled());

    navigation->popViewControllerAnimated(false);
    settle();
    EXPECT_FALSE(controller->opQueue()->isSuspended());
    waiting.operation->waitUntilFinished();
    // A cancelled operation still has to be finished by the queue, so this wait comes after the
    // queue has been resumed. The flag then tells finishing apart from running.
    dropped.operation->waitUntilFinished();
    EXPECT_TRUE(waiting.ran->load());
    EXPECT_FALSE(dropped.ran->load()) << "a cancelled operation finishes without running";
}

TEST_F(LYPageViewControllerTest, TheAppearanceEventsReachThePage) {
    const auto controller = LYPageViewController::create(page);
    const auto navigation = show(controller);
    // The covering page is a separate ScriptedPage with its own list of events, so the four events
    // checked below belong to `page` alone.
    navigation->pushViewController(LYPageViewController::create(std::make_shared<ScriptedPage>()), false);
    settle();
    EXPECT_EQ(page->events, (std::vector<std::string>{"will appear", "did appear", "will disappear", "did disappear"}));
}

TEST_F(LYPageViewControllerTest, ATappedRowRunsItsActionAndIsDeselectedAtOnce) {
    row("Beacons");
    const auto tapped = row("Accuracy");
    const auto controller = LYPageViewController::create(page);
    show(controller);
    touches.tap(middleOfSection(*controller, 1));
    // The tap pushes nothing, so the selection has no reason to last: by the time things settle it
    // is already gone.
    settle();
    EXPECT_EQ(tapped->selections, 1);
    EXPECT_TRUE(controller->collectionView()->indexPathsForSelectedItems().empty());
}

TEST_F(LYPageViewControllerTest, ARowThatPushesAPageStaysSelectedUntilThePageComesBack) {
    row("Beacons");
    const auto opener = row("Settings");
    const auto controller = LYPageViewController::create(page);
    const auto navigation = show(controller);
    const auto settings = std::make_shared<ScriptedPage>();
    settings->pageTitle = "Settings";
    // A section reaches the navigation controller through its delegate, which names the view
    // controller that shows it. Until the section has been set up it has no delegate, so this can
    // run only from a tap on a shown page.
    opener->tapped = [&] {
        const auto parent = opener->delegate()->parentViewControllerForSection(*opener);
        parent->navigationController()->pushViewController(LYPageViewController::create(settings), true);
    };
    touches.tap(middleOfSection(*controller, 1));
    settle();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    // The selection is kept while the other page is on top, so the user can see on return which
    // row led there.
    EXPECT_EQ(controller->collectionView()->indexPathsForSelectedItems(),
              (std::vector<ui::IndexPath>{ui::IndexPath::forItem(0, 1)}));

    // The push is animated, so the test waits out the transition before popping. The selection is
    // then cleared by the page's return, not by the end of the push.
    ui::TouchSynthesis::wait(ui::ViewController::TransitionDuration);
    navigation->popViewControllerAnimated(false);
    settle();
    EXPECT_TRUE(controller->collectionView()->indexPathsForSelectedItems().empty());
}

TEST_F(LYPageViewControllerTest, PullingTheListDownRefreshes) {
    for (const char* name : {"Beacons", "Accuracy", "Floor"}) row(name);
    const auto refresh = std::make_shared<ui::RefreshControl>();
    // Offered before the controller is created, so the first load of the page already installs it.
    page->refresh = refresh;
    int refreshes = 0;
    refresh->addTarget(nullptr, ui::Selector::block([&](const auto&, const auto&) { ++refreshes; }),
                       ui::ControlEventValueChanged);
    const auto controller = LYPageViewController::create(page);
    show(controller);
    const auto& view = controller->collectionView();
    EXPECT_EQ(controller->refreshControl(), refresh);
    // The first subview is the lowest in drawing order, so the cells cover the control until the
    // list is pulled down.
    EXPECT_EQ(view->subviews().front(), refresh) << "behind the cells";

    // The drag starts inside the list, which begins at y 88, and moves 300 points down. It must
    // fire the control once, however many move events it produces, and the control then keeps
    // refreshing because nothing here ends it.
    touches.drag({160, 150}, {160, 450}, 600);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(refresh->isRefreshing());

    // A page that offers another control replaces the old one.
    const auto replacement = std::make_shared<ui::RefreshControl>();
    // The old control has to leave the view as the new one goes in, or both would sit behind the
    // cells.
    page->refresh = replacement;
    page->update();
    EXPECT_FALSE(refresh->superview());
    EXPECT_EQ(view->subviews().front(), replacement);
}

TEST_F(LYPageViewControllerTest, TheNavigationBarTakesThePagesContents) {
    page->pageTitle = "Diagnostics";
    const auto done = std::make_shared<ui::BarButtonItem>("Done", ui::BarButtonItemStyle::Done, nullptr, std::nullopt);
    // The bar contents are set before `create`, so they must be read on the first load, and again
    // on the update further down.
    page->rightItems = std::vector<ui::BarButtonItemPtr>{done};
    page->scrolls = false;
    const auto controller = LYPageViewController::create(page);
    const auto navigation = show(controller);
    const auto& item = controller->navigationItem();
    EXPECT_EQ(item->title(), "Diagnostics");
    EXPECT_EQ(item->rightBarButtonItems(), std::vector<ui::BarButtonItemPtr>{done});
    EXPECT_FALSE(controller->collectionView()->isScrollEnabled());
    EXPECT_EQ(navigation->navigationBar()->titleLabel()->text(), "Diagnostics");

    page->pageTitle = "Campaigns";
    // An empty list takes the button away; the old one must not stay behind when the page stops
    // offering it.
    page->rightItems = std::vector<ui::BarButtonItemPtr>{};
    page->update();
    // The navigation item changes with the update, but the bar's own label is read only after
    // things have settled.
    settle();
    EXPECT_EQ(navigation->navigationBar()->titleLabel()->text(), "Campaigns");
    EXPECT_TRUE(item->rightBarButtonItems().empty());
}

TEST_F(LYPageViewControllerTest, APageThatShowsTheBarShowsItAfterOneThatHidItIsLeft) {
    page->hidesBar = true;
    const auto controller = LYPageViewController::create(page);
    const auto navigation = show(controller);
    EXPECT_TRUE(navigation->isNavigationBarHidden());

    // The new page does not ask for a hidden bar, so it has to bring back the one the page below
    // it hid.
    navigation->pushViewController(LYPageViewController::create(std::make_shared<ScriptedPage>()), false);
    settle();
    EXPECT_FALSE(navigation->isNavigationBarHidden());

    // Hidden by someone else: the next page shows it once it is up.
    navigation->setNavigationBarHidden(true, false);
    // This time the page on top did not hide the bar, so the next one cannot go by what its
    // predecessor asked for and has to restore the bar itself.
    navigation->pushViewController(LYPageViewController::create(std::make_shared<ScriptedPage>()), false);
    settle();
    EXPECT_FALSE(navigation->isNavigationBarHidden());
}

TEST_F(LYPageViewControllerTest, TheFocusItemGetsTheScreenReadersFocus) {
    // Records the notifications posted while it exists, so it has to be in place before the page
    // is shown.
    ui::AccessibilityNotifications::Scope notifications;
    row("Beacons");
    const auto focused = row("Accuracy");
    page->focus = focused;
    const auto controller = LYPageViewController::create(page);
    show(controller);
    ASSERT_EQ(notifications->posts().size(), 1u);
    EXPECT_EQ(notifications->posts()[0].kind, ui::AccessibilityNotifications::Kind::ScreenChanged);
    // The post holds its element weakly, and a missing element would equal a missing cell. The
    // check after this one rules that out by requiring a live cell.
    EXPECT_EQ(notifications->posts()[0].element.lock(), controller->visibleCellForSection(*focused));
    EXPECT_TRUE(notifications->posts()[0].element.lock());
}

TEST_F(LYPageViewControllerTest, OnlyVisibleSectionsOfThePageHaveACell) {
    const auto top = row("Top");
    // It spans y 44 to 2044, far more than the list can show, so part of it is on screen and it
    // has a cell, while the next row starts at 2044, out of sight.
    const auto far = row("Far below", 2000);
    const auto below = row("Below");
    const auto controller = LYPageViewController::create(page);
    show(controller);
    EXPECT_TRUE(controller->visibleCellForSection(*top));
    EXPECT_TRUE(controller->visibleCellForSection(*far));
    EXPECT_FALSE(controller->visibleCellForSection(*below)) << "scrolled out of sight";
    // Never added to the page, so the controller finds no position for it. Asking for its cell
    // gives nothing, and reloading it must not disturb the rows that are shown.
    Row stranger("Not on the page");
    EXPECT_FALSE(controller->visibleCellForSection(stranger));
    controller->reloadSection(stranger); // ignored
    // A reload may replace the cell, so the check waits until the layout has settled and asks for
    // the cell again.
    controller->reloadSection(*top);
    settle();
    EXPECT_TRUE(controller->visibleCellForSection(*top));
}

} // namespace
