/*
 * Exercises a collection view with a flow layout: which cells exist at an offset, how they are
 * reused, how touches and calls change highlight and selection, where scrolling to an item lands,
 * and what reloads and misuse do. Tests fill the data source, let the view lay out, act on it, and
 * compare cells, offsets and the delegate log with numbers worked out from the grid. The order of
 * changing the source, telling the view and laying out matters, because cells are requested in the
 * layout pass. Counters in the source and fixture tell new cells from reused ones.
 */
#include "Tests/Platform/UI/Lists/CollectionViewTestSupport.h"

#include "Platform/Foundation/Exception.h"

#include <gtest/gtest.h>

#include <set>

using graphics::Point;
using graphics::Rect;
using graphics::Size;
using ui::CollectionView;
using ui::IndexPath;
using uitests::TextCell;

namespace {

class CollectionViewTest : public uitests::CollectionViewFixture {};

// Both ends are included, so 27 to 41 gives 15 paths, and a last below first gives none. The paths
// rise, the order in which the visible items are compared.
std::vector<IndexPath> items(int first, int last, int section = 0) {
    std::vector<IndexPath> paths;
    for (int item = first; item <= last; ++item) paths.push_back({section, item});
    return paths;
}

// Joins name and reason so that one comparison checks both. A call that returns normally yields a
// text that matches no expected exception; exceptions of other types pass through to the test
// runner.
std::string exceptionReason(const std::function<void()>& call) {
    try {
        call();
    } catch (const foundation::Exception& exception) {
        return exception.name() + ": " + exception.reason();
    }
    return "no exception";
}

} // namespace

TEST_F(CollectionViewTest, OnlyTheItemsInTheBoundsHaveCells) {
    show(source->numbered({100}));
    // Lines of three 100-point items, 110 apart: five lines meet 480 points.
    EXPECT_EQ(collectionView->indexPathsForVisibleItems(), items(0, 14));
    EXPECT_EQ(cellsMade, 15);
    // One hundred items in threes need 34 lines, the last holding a single item: 34 heights of 100
    // and 33 gaps of 10 make 3730.
    EXPECT_EQ(collectionView->contentSize(), (Size{320, 34 * 100 + 33 * 10}));
    EXPECT_EQ(collectionView->cellForItemAtIndexPath({0, 4})->frame(), (Rect{110, 110, 100, 100}));
    EXPECT_EQ(collectionView->cellForItemAtIndexPath({0, 15}), nullptr);
    EXPECT_EQ(collectionView->subviews().size(), 15u);

    scrollTo({0, 1000});
    // Lines 9 (990) to 13 (1430) meet 1000 … 1480.
    EXPECT_EQ(collectionView->indexPathsForVisibleItems(), items(27, 41));
    EXPECT_EQ(collectionView->subviews().size(), 15u);
    // The two positions share no item, so the old cells have to be queued before new ones are
    // dequeued; the other order would make 15 more.
    EXPECT_EQ(cellsMade, 15);
}

TEST_F(CollectionViewTest, ScrollingReusesCellsAndNeverShowsWhatTheyShowedBefore) {
    auto sections = source->numbered({300});
    for (auto& text : sections[0]) text = "item " + text;
    show(sections);
    // Selected through the view, so the state belongs to the item: it has to leave with it and
    // return with it while the cell serves others.
    collectionView->selectItemAtIndexPath(IndexPath{0, 1}, false, ui::CollectionViewScrollPositionNone);
    std::set<TextCell*> cells;
    // Compares each visible cell with what its item calls for. A fatal assertion in a lambda
    // leaves only the lambda, so the scrolling goes on after a mismatch.
    const auto check = [&](double y) {
        for (const auto& cell : collectionView->visibleCells()) {
            const auto path = *collectionView->indexPathForCell(*cell);
            const auto& text = static_cast<TextCell&>(*cell).text();
            ASSERT_EQ(text, "item " + std::to_string(path.row)) << "at " << y;
            EXPECT_EQ(cell->isSelected(), path == (IndexPath{0, 1})) << path.description() << " at " << y;
            EXPECT_EQ(cell->frame(), collectionView->layoutAttributesForItemAtIndexPath(path)->frame());
            EXPECT_EQ(cell->superview(), collectionView);
            cells.insert(static_cast<TextCell*>(cell.get()));
        }
        EXPECT_EQ(collectionView->subviews().size(), collectionView->visibleCells().size()) << "at " << y;
    };
    const double end = collectionView->contentSize().height - 480;
    // Steps of 37 down and 53 up share no factor with the 110 points between lines, so the offsets
    // fall at many different places relative to the lines.
    for (double y = 0; y <= end; y += 37) {
        scrollTo({0, y});
        check(y);
    }
    for (double y = end; y >= 0; y -= 53) {
        scrollTo({0, y});
        check(y);
    }
    // Never more cells than one screen (and a line in between) needs.
    EXPECT_LE(cellsMade, 18);
    EXPECT_EQ(int(cells.size()), cellsMade);
    int reuses = 0;
    for (auto* cell : cells) reuses += cell->reuses;
    EXPECT_GT(reuses, 200);
    EXPECT_EQ(source->wrongTextsDisplayed, 0);
    // Every cell announced as displayed has to be reported again when it leaves, so the difference
    // is what is still on screen.
    EXPECT_EQ(source->displayed - source->endedDisplaying, int(collectionView->visibleCells().size()));
    EXPECT_TRUE(collectionView->cellForItemAtIndexPath({0, 1})->isSelected());
}

TEST_F(CollectionViewTest, ReusedCellsLoseTheHighlightAndStateOfTheirLastItem) {
    show(source->numbered({300}));
    const auto first = collectionView->cellForItemAtIndexPath({0, 0});
    // Set on the cell itself, not through the view, so no item counts as selected. Whatever is
    // found after the scroll would be left over from the earlier use.
    first->setHighlighted(true);
    first->setSelected(true);
    first->setAlpha(0.3);
    scrollTo({0, 2000});
    // The first cell went back to the queue and serves a new item, clean.
    bool served = false;
    for (const auto& cell : collectionView->visibleCells()) {
        if (cell != first) continue;
        served = true;
        EXPECT_FALSE(cell->isHighlighted());
        EXPECT_FALSE(cell->isSelected());
        EXPECT_EQ(cell->alpha(), 1);
    }
    // Without this the test would pass even if the cell had never come back into use.
    EXPECT_TRUE(served);
}

TEST_F(CollectionViewTest, MisusedReuseThrowsThePlatformsExceptions) {
    show(source->numbered({3}));
    struct Case {
        std::string name;
        std::function<void()> call;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"unregistered cell",
         [&] {
             collectionView->dequeueReusableCellWithReuseIdentifier("nothing", {0, 0});
         },
         "NSInternalInconsistencyException: could not dequeue a view of kind: UICollectionElementKindCell with "
         "identifier nothing - must register a nib or a class for the identifier or connect a prototype cell in a "
         "storyboard"},
        {"unregistered supplementary view",
         [&] {
             collectionView->dequeueReusableSupplementaryViewOfKind("badge", "text", {0, 0});
         },
         "NSInternalInconsistencyException: could not dequeue a view of kind: badge with identifier text - must "
         "register a nib or a class for the identifier or connect a prototype cell in a storyboard"},
        {"no layout",
         [] {
             CollectionView(Rect{0, 0, 10, 10}, nullptr);
         },
         "NSInvalidArgumentException: UICollectionView must be initialized with a non-nil layout parameter"},
    };
    for (const auto& c : cases) EXPECT_EQ(exceptionReason(c.call), c.reason) << c.name;
}

namespace {

// Hands out cells it made itself, or one cell for every item.
class BadDataSource : public uitests::TextDataSource {
public:
    // By default returns a cell that never went through the queue and so has no reuse identifier.
    // With the flag set, the first request dequeues a proper cell and later ones get the same
    // object, so the refusal comes at the second item.
    ui::CollectionViewCellPtr collectionViewCellForItemAtIndexPath(ui::CollectionView& view,
                                                                   const ui::IndexPath& path) override {
        if (sameCellForAll) {
            if (!shared) shared = view.dequeueReusableCellWithReuseIdentifier("cell", path);
            return shared;
        }
        return std::make_shared<TextCell>(Rect{});
    }
    bool sameCellForAll = false;
    ui::CollectionViewCellPtr shared;
};

} // namespace

TEST_F(CollectionViewTest, ACellThatWasNotDequeuedOrIsShownAlreadyIsRefused) {
    const auto bad = std::make_shared<BadDataSource>();
    bad->sections = bad->numbered({3});
    // The local pointer has to keep the source alive, because the view does not, as the test with
    // the vanishing source shows.
    collectionView->setDataSource(bad);
    EXPECT_EQ(exceptionReason([&] { window->layoutIfNeeded(); }),
              "NSInternalInconsistencyException: the cell returned from -collectionView:cellForItemAtIndexPath: does "
              "not have a reuseIdentifier - cells must be retrieved by calling "
              "-dequeueReusableCellWithReuseIdentifier:forIndexPath:");
    bad->sameCellForAll = true;
    // The reload makes the view ask again, but the cells are requested in the layout pass, where
    // the exception is expected.
    collectionView->reloadData();
    EXPECT_EQ(exceptionReason([&] { window->layoutIfNeeded(); }),
              "NSInternalInconsistencyException: the cell returned from -collectionView:cellForItemAtIndexPath: for "
              "index path [0, 1] is already shown for another element");
}

TEST_F(CollectionViewTest, ATapHighlightsThenSelectsAndTellsTheDelegateInOrder) {
    show(source->numbered({30}));
    struct Case {
        std::string name;
        bool multiple;
        bool highlightable;
        bool selectable;
        std::vector<IndexPath> taps;
        std::vector<IndexPath> selected;
        std::vector<std::string> lastLog;
    };
    // The order is fixed: ask to highlight, highlight, ask to select or deselect, unhighlight,
    // then report the change. In single selection the old item is deselected before the new one is
    // selected, and a tap on the selected item reports it again without a deselection. A refused
    // highlight ends the sequence at the first question.
    const std::vector<Case> cases = {
        {"one tap",
         false,
         true,
         true,
         {{0, 4}},
         {{0, 4}},
         {"should highlight [0, 4]", "highlight [0, 4]", "should select [0, 4]", "unhighlight [0, 4]",
          "select [0, 4]"}},
        {"a second item replaces the first",
         false,
         true,
         true,
         {{0, 4}, {0, 7}},
         {{0, 7}},
         {"should highlight [0, 7]", "highlight [0, 7]", "should select [0, 7]", "unhighlight [0, 7]",
          "deselect [0, 4]", "select [0, 7]"}},
        {"the selected item again",
         false,
         true,
         true,
         {{0, 4}, {0, 4}},
         {{0, 4}},
         {"should highlight [0, 4]", "highlight [0, 4]", "should select [0, 4]", "unhighlight [0, 4]",
          "select [0, 4]"}},
        {"multiple selection adds",
         true,
         true,
         true,
         {{0, 4}, {0, 7}},
         {{0, 4}, {0, 7}},
         {"should highlight [0, 7]", "highlight [0, 7]", "should select [0, 7]", "unhighlight [0, 7]",
          "select [0, 7]"}},
        {"multiple selection drops a selected item",
         true,
         true,
         true,
         {{0, 4}, {0, 7}, {0, 4}},
         {{0, 7}},
         {"should highlight [0, 4]", "highlight [0, 4]", "should deselect [0, 4]", "unhighlight [0, 4]",
          "deselect [0, 4]"}},
        {"refused selection",
         false,
         true,
         false,
         {{0, 4}},
         {},
         {"should highlight [0, 4]", "highlight [0, 4]", "should select [0, 4]", "unhighlight [0, 4]"}},
        {"refused highlight selects nothing", false, false, true, {{0, 4}}, {}, {"should highlight [0, 4]"}},
    };
    for (const auto& c : cases) {
        // An empty path clears what the previous case selected, since all cases share one view.
        collectionView->selectItemAtIndexPath(std::nullopt, false, ui::CollectionViewScrollPositionNone);
        collectionView->setAllowsMultipleSelection(c.multiple);
        source->highlightable = c.highlightable;
        source->selectable = c.selectable;
        for (const auto& tap : c.taps) {
            // Emptied before each tap, so the log compared after the loop holds the last tap
            // alone.
            takeLog();
            touches.tap(centerOf(tap));
        }
        EXPECT_EQ(collectionView->indexPathsForSelectedItems(), c.selected) << c.name;
        EXPECT_EQ(takeLog(), c.lastLog) << c.name;
        for (const auto& cell : collectionView->visibleCells()) {
            const auto path = *collectionView->indexPathForCell(*cell);
            EXPECT_EQ(cell->isSelected(), std::count(c.selected.begin(), c.selected.end(), path) == 1) << c.name;
            EXPECT_FALSE(cell->isHighlighted()) << c.name;
        }
    }
}

TEST_F(CollectionViewTest, AFingerDownHighlightsAndLiftingElsewhereSelectsNothing) {
    show(source->numbered({30}));
    const Point start = centerOf({0, 0});
    window->sendTouches({{1, ui::TouchPhase::Began, start}});
    // Once the finger has stayed long enough not to be a scroll.
    advance(ui::ScrollView::ContentTouchDelay);
    EXPECT_TRUE(collectionView->cellForItemAtIndexPath({0, 0})->isHighlighted());
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"should highlight [0, 0]", "highlight [0, 0]"}));
    // Leaving the item before lifting ends the highlight without a question about selecting, so
    // neither item 0 nor item 1, where the finger ends, is selected.
    window->sendTouches({{1, ui::TouchPhase::Moved, centerOf({0, 1})}});
    window->sendTouches({{1, ui::TouchPhase::Ended, centerOf({0, 1})}});
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"unhighlight [0, 0]"}));
    EXPECT_TRUE(collectionView->indexPathsForSelectedItems().empty());
    EXPECT_FALSE(collectionView->cellForItemAtIndexPath({0, 0})->isHighlighted());

    window->sendTouches({{2, ui::TouchPhase::Began, start}});
    advance(ui::ScrollView::ContentTouchDelay);
    window->sendTouches({{2, ui::TouchPhase::Cancelled, start}});
    EXPECT_EQ(takeLog(),
              (std::vector<std::string>{"should highlight [0, 0]", "highlight [0, 0]", "unhighlight [0, 0]"}));
    EXPECT_TRUE(collectionView->indexPathsForSelectedItems().empty());

    // A tap in the gap between items does nothing.
    touches.tap({105, 50});
    EXPECT_TRUE(takeLog().empty());
}

// A list of full-width rows does not scroll sideways, so a sideways drag
// starts no scroll that would take the finger away: the list itself tells
// it from a tap, whether the finger reaches the list as it moves (slowly)
// or only as it lifts (held back while the list waits to see a scroll). A
// finger that wobbles as much as a tap may still taps.
TEST_F(CollectionViewTest, ASidewaysDragOnARowSelectsNothing) {
    // Rows as wide as the view leave nothing to scroll sideways. Without spacing, row 2 spans y
    // 100 to 150 and its centre is 125.
    layout->setItemSize({320, 50});
    layout->setMinimumLineSpacing(0);
    show(source->numbered({30}));
    struct Case {
        std::string name;
        double distance; // rightwards, points
        double speed;    // points per second
        bool selects;
    };
    // Distance and speed vary separately: 12 points take 0.3 s at 40 per second but 4 ms at 3000,
    // and neither may select. The last case checks that a small movement is still a tap.
    const Case cases[] = {
        {"12 points, slowly", 12, 40, false},    {"30 points, slowly", 30, 60, false},
        {"60 points, slowly", 60, 120, false},   {"200 points, slowly", 200, 200, false},
        {"12 points, quickly", 12, 3000, false}, {"200 points, quickly", 200, 3000, false},
        {"a wobble of 4 points", 4, 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        collectionView->selectItemAtIndexPath(std::nullopt, false, ui::CollectionViewScrollPositionNone);
        takeLog();
        // From x 60 the longest drag ends at 260, still inside the row, so leaving the row cannot
        // be what prevents the selection.
        const Point start{60, centerOf({0, 2}).y};
        touches.drag(start, {start.x + c.distance, start.y}, c.speed);
        const auto log = takeLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), "select [0, 2]"), c.selects ? 1 : 0)
            << ::testing::PrintToString(log);
        EXPECT_EQ(collectionView->indexPathsForSelectedItems().size(), c.selects ? 1u : 0u);
        for (const auto& cell : collectionView->visibleCells()) EXPECT_FALSE(cell->isHighlighted());
        EXPECT_EQ(collectionView->contentOffset(), (Point{0, 0})) << "the list did not scroll";
    }
}

TEST_F(CollectionViewTest, SelectionByCallsTellsTheDelegateNothing) {
    show(source->numbered({300}));
    collectionView->selectItemAtIndexPath(IndexPath{0, 2}, false, ui::CollectionViewScrollPositionNone);
    collectionView->selectItemAtIndexPath(IndexPath{0, 5}, false, ui::CollectionViewScrollPositionNone);
    EXPECT_EQ(collectionView->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 5}}));
    EXPECT_FALSE(collectionView->cellForItemAtIndexPath({0, 2})->isSelected());
    EXPECT_TRUE(collectionView->cellForItemAtIndexPath({0, 5})->isSelected());
    // With a position, the item is scrolled to it.
    collectionView->selectItemAtIndexPath(IndexPath{0, 150}, false, ui::CollectionViewScrollPositionTop);
    EXPECT_EQ(collectionView->contentOffset(), (Point{0, 50 * 110}));
    // The offset has moved already, but the cell for the new position is made in the layout pass.
    collectionView->layoutIfNeeded();
    EXPECT_TRUE(collectionView->cellForItemAtIndexPath({0, 150})->isSelected());
    // Items that do not exist change nothing.
    collectionView->selectItemAtIndexPath(IndexPath{0, 300}, false, ui::CollectionViewScrollPositionNone);
    collectionView->selectItemAtIndexPath(IndexPath{3, 0}, false, ui::CollectionViewScrollPositionNone);
    // Had one of the two impossible paths been recorded, the selection would not be empty once
    // item 150 is removed.
    collectionView->deselectItemAtIndexPath({0, 150}, true);
    EXPECT_TRUE(collectionView->indexPathsForSelectedItems().empty());
    EXPECT_FALSE(collectionView->cellForItemAtIndexPath({0, 150})->isSelected());
    // Blocks calls and taps alike; the tap does not even ask about highlighting, as the empty log
    // shows.
    collectionView->setAllowsSelection(false);
    collectionView->selectItemAtIndexPath(IndexPath{0, 151}, false, ui::CollectionViewScrollPositionNone);
    touches.tap(centerOf({0, 152}));
    EXPECT_TRUE(collectionView->indexPathsForSelectedItems().empty());
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(CollectionViewTest, TheItemAtAPointIsTheOneWhoseFrameHoldsIt) {
    show(source->numbered({7}));
    // Shows that points are in content coordinates: 0, 0 still finds item 0 although the bounds
    // now begin at 5.
    scrollTo({0, 5});
    struct Case {
        Point point;
        std::optional<IndexPath> item;
    };
    const std::vector<Case> cases = {
        {{0, 0}, IndexPath{0, 0}},     {{99.5, 99.5}, IndexPath{0, 0}}, {{100, 50}, std::nullopt},
        {{110, 50}, IndexPath{0, 1}},  {{319, 109}, std::nullopt},      {{319, 110}, IndexPath{0, 5}},
        {{110, 225}, IndexPath{0, 6}}, {{0, 225}, std::nullopt},        {{-1, 5}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(collectionView->indexPathForItemAtPoint(c.point), c.item) << c.point.description();
}

TEST_F(CollectionViewTest, ScrollingToAnItemPutsItWhereThePositionSays) {
    show(source->numbered({100}));
    // Top places the item below the upper inset, 1100 - 20 = 1080. Bottom keeps the lower inset
    // free, 1200 - 480 + 30 = 750. Centred gives 1150 - 20 - 215 = 915, with 215 as half the room.
    collectionView->setContentInset({20, 0, 30, 0});
    // Without a position the view scrolls as little as needed: from 0 the item lies below and
    // comes to the bottom, from 2000 it lies above and goes to the top, and from 1000 the room
    // from 1020 to 1450 already holds it.
    struct Case {
        IndexPath item;
        unsigned position;
        Point start;
        Point offset;
    };
    // Item 30 is on line 10: y 1100 … 1200. The room between the insets is 430 high.
    const std::vector<Case> cases = {
        {{0, 30}, ui::CollectionViewScrollPositionTop, {0, 0}, {0, 1080}},
        {{0, 30}, ui::CollectionViewScrollPositionCenteredVertically, {0, 0}, {0, 1150 - 20 - 215}},
        {{0, 30}, ui::CollectionViewScrollPositionBottom, {0, 0}, {0, 1200 - 480 + 30}},
        {{0, 30}, ui::CollectionViewScrollPositionNone, {0, 0}, {0, 1200 - 480 + 30}},
        {{0, 30}, ui::CollectionViewScrollPositionNone, {0, 2000}, {0, 1080}},
        {{0, 30}, ui::CollectionViewScrollPositionNone, {0, 1000}, {0, 1000}},
        // Never beyond the content (3730 high, plus 30 below).
        {{0, 99}, ui::CollectionViewScrollPositionTop, {0, 0}, {0, 3730 + 30 - 480}},
        {{0, 0}, ui::CollectionViewScrollPositionBottom, {0, 500}, {0, -20}},
        {{0, 1}, ui::CollectionViewScrollPositionTop | ui::CollectionViewScrollPositionLeft, {0, 500}, {0, -20}},
    };
    // The limits apply after the position: item 99 at the top would need 3630 - 20 = 3610 and gets
    // 3280; item 0 at the bottom would need 100 - 480 + 30 = -350 and gets -20, the offset that
    // shows the upper inset.
    for (const auto& c : cases) {
        scrollTo(c.start);
        collectionView->scrollToItemAtIndexPath(c.item, c.position, false);
        EXPECT_EQ(collectionView->contentOffset(), c.offset) << c.item.description() << " " << c.position;
    }
    // Selecting a path that does not exist is ignored, but scrolling to one throws.
    EXPECT_EQ(exceptionReason([&] {
                  collectionView->scrollToItemAtIndexPath({0, 100}, ui::CollectionViewScrollPositionTop, false);
              }),
              "NSInvalidArgumentException: attempt to scroll to invalid index path: [0, 100]");
    // Top with left passes above because they lie on different axes; top with bottom name two
    // places on one axis.
    EXPECT_EQ(exceptionReason([&] {
                  collectionView->scrollToItemAtIndexPath(
                      {0, 1}, ui::CollectionViewScrollPositionTop | ui::CollectionViewScrollPositionBottom, false);
              }),
              "NSInvalidArgumentException: a scroll position may name one vertical and one horizontal position at "
              "most");
}

TEST_F(CollectionViewTest, ReloadingAsksForEveryCellAgainAndDropsTheSelection) {
    show(source->numbered({10}));
    collectionView->selectItemAtIndexPath(IndexPath{0, 1}, false, ui::CollectionViewScrollPositionNone);
    // Read after the first layout pass, so the difference counts only the requests the reload
    // causes, one for each of the three new items.
    const int requests = source->cellRequests;
    source->sections = {{"a", "b"}, {"c"}};
    collectionView->reloadData();
    EXPECT_TRUE(collectionView->indexPathsForSelectedItems().empty());
    window->layoutIfNeeded();
    EXPECT_EQ(source->cellRequests, requests + 3);
    EXPECT_EQ(visibleTexts(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(collectionView->numberOfSections(), 2);
    EXPECT_EQ(collectionView->numberOfItemsInSection(1), 1);
    // A section past the last one counts as empty instead of throwing.
    EXPECT_EQ(collectionView->numberOfItemsInSection(2), 0);
    EXPECT_EQ(collectionView->subviews().size(), 3u);
    for (const auto& cell : collectionView->visibleCells()) EXPECT_FALSE(cell->isSelected());
}

TEST_F(CollectionViewTest, HeadersAndFootersComeFromTheDataSource) {
    // In a vertical flow only the height matters: despite the 0, the frames below are 320 wide.
    layout->setHeaderReferenceSize({0, 40});
    layout->setFooterReferenceSize({0, 20});
    show(source->numbered({4, 2}));
    // Section 0: header 0 … 40, lines at 40 and 150, footer 250 … 270;
    // section 1: header 270 … 310, line 310 … 410, footer 410 … 430.
    const auto headers =
        collectionView->indexPathsForVisibleSupplementaryElementsOfKind(ui::CollectionElementKindSectionHeader);
    EXPECT_EQ(headers, (std::vector<IndexPath>{{0, 0}, {1, 0}}));
    const auto header = std::static_pointer_cast<uitests::TextView>(
        collectionView->supplementaryViewForElementKind(ui::CollectionElementKindSectionHeader, {1, 0}));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->text(), "Section 1");
    EXPECT_EQ(header->frame(), (Rect{0, 270, 320, 40}));
    const auto footer = std::static_pointer_cast<uitests::TextView>(
        collectionView->supplementaryViewForElementKind(ui::CollectionElementKindSectionFooter, {0, 0}));
    EXPECT_EQ(footer->text(), "End of 0");
    EXPECT_EQ(footer->frame(), (Rect{0, 250, 320, 20}));
    // The two items of this line stand at its ends, so the second starts at 320 - 100 = 220.
    EXPECT_EQ(collectionView->cellForItemAtIndexPath({1, 1})->frame(), (Rect{220, 310, 100, 100}));
    EXPECT_EQ(collectionView->contentSize(), (Size{320, 430}));

    scrollTo({0, 260});
    EXPECT_EQ(collectionView->visibleSupplementaryViewsOfKind(ui::CollectionElementKindSectionHeader).size(), 1u);
    EXPECT_EQ(collectionView->supplementaryViewForElementKind(ui::CollectionElementKindSectionHeader, {0, 0}), nullptr);
}

TEST_F(CollectionViewTest, ADataSourceThatGoesAwayLeavesNothingToShow) {
    show(source->numbered({10}));
    ASSERT_EQ(collectionView->visibleCells().size(), 10u);
    // Drops the fixture's pointer; as the view does not keep its source alive, the source vanishes
    // without any call to the view.
    source.reset();
    // Nothing tells the view of the loss, so a layout pass is requested by hand to make it look
    // again.
    collectionView->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_TRUE(collectionView->visibleCells().empty());
    EXPECT_TRUE(collectionView->subviews().empty());
    EXPECT_EQ(collectionView->numberOfSections(), 0);
    EXPECT_EQ(collectionView->contentSize(), (Size{320, 0}));
}

TEST_F(CollectionViewTest, ASelectedOrHighlightedCellShowsItsSelectedBackgroundAndHighlightedContent) {
    const auto cell = std::make_shared<TextCell>(Rect{0, 0, 100, 40});
    const auto background = std::make_shared<ui::View>();
    const auto selectedBackground = std::make_shared<ui::View>();
    cell->setBackgroundView(background);
    cell->setSelectedBackgroundView(selectedBackground);
    // Back to front: background, selected background, content; all fill the cell.
    EXPECT_EQ(cell->subviews(), (std::vector<ui::ViewPtr>{background, selectedBackground, cell->contentView()}));
    // The views were added before the resize, so their frames have to follow the cell in its next
    // layout pass.
    cell->setFrame({0, 0, 120, 50});
    cell->layoutIfNeeded();
    for (const auto& view : cell->subviews()) EXPECT_EQ(view->frame(), (Rect{0, 0, 120, 50}));
    struct Case {
        bool selected;
        bool highlighted;
    };
    // Goes through each flag alone, then both, then none, so the way back is checked from the
    // combined state.
    for (const auto& c :
         std::vector<Case>{{false, false}, {true, false}, {false, true}, {true, true}, {false, false}}) {
        cell->setSelected(c.selected);
        cell->setHighlighted(c.highlighted);
        const bool shown = c.selected || c.highlighted;
        EXPECT_EQ(selectedBackground->isHidden(), !shown) << c.selected << c.highlighted;
        EXPECT_EQ(cell->label->isHighlighted(), shown) << c.selected << c.highlighted;
    }
    // The loop ends with both flags off, so one is set anew to give the reset something to clear.
    cell->setSelected(true);
    cell->prepareForReuse();
    EXPECT_FALSE(cell->isSelected());
    EXPECT_TRUE(selectedBackground->isHidden());
    EXPECT_FALSE(cell->label->isHighlighted());
}
