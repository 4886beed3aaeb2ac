/*
 * Lays out pages of differently behaving sections and checks frames, stacking order, content size
 * and indicator insets. The fixture's source supplies each section's size and behavior, and its
 * count of size questions reveals whether a full pass has measured the sections or a scroll pass
 * has merely moved existing attributes. Changes to the page take effect when the collection view
 * next lays itself out, so tests force that step before they read results. Insets set by others
 * and the layout's own share also enter into the content height.
 */
#include "Tests/EmbeddedLibs/LYPageLayout/PageLayoutFixture.h"

#include "EmbeddedLibs/LYPageLayout/LYBackgroundBehavior.h"
#include "EmbeddedLibs/LYPageLayout/LYCatchesBehavior.h"
#include "EmbeddedLibs/LYPageLayout/LYDefaultBehavior.h"
#include "EmbeddedLibs/LYPageLayout/LYFadeBehavior.h"
#include "EmbeddedLibs/LYPageLayout/LYFixedBehavior.h"
#include "EmbeddedLibs/LYPageLayout/LYFloatingBehavior.h"
#include "EmbeddedLibs/LYPageLayout/LYGridBehavior.h"
#include "EmbeddedLibs/LYPageLayout/LYHeaderBehavior.h"
#include "EmbeddedLibs/LYPageLayout/ScrollViewLYAdditions.h"
#include "EmbeddedLibs/LYPageLayout/WLCollectionViewLayoutInvalidationContext.h"

#include <gtest/gtest.h>

using graphics::EdgeInsets;
using graphics::Rect;
using graphics::Size;
using lytests::make;
using lytests::SectionSpec;

namespace {

class LYCollectionViewLayoutTest : public lytests::PageLayoutFixture {};

// The stacking order defaults to 0, the level of an ordinary section, so a case spells it out only
// where a behavior changes it.
struct Placed {
    Rect frame;
    long zIndex = 0;
};

// Expected places are listed by section index, one for each section, including those that take no
// room in the stack.
struct FullPassCase {
    std::string name;
    std::vector<SectionSpec> sections;
    std::vector<Placed> expected;
    Size contentSize;
};

// A row is filled from the left inset while the next cell still fits before the right one. With a
// 320 wide page, side insets of 20 and a spacing of 4, cells 90 wide start at 20, 114 and 208. The
// third ends at 298, within the limit of 300, so a fourth needs a new row.
LYCollectionViewBehaviorPtr grid(double lineSpacing = 0, double interitemSpacing = 0, EdgeInsets insets = {}) {
    return make<LYGridBehavior>([=](LYGridBehavior& behavior) {
        behavior.setLineSpacing(lineSpacing);
        behavior.setInteritemSpacing(interitemSpacing);
        behavior.setInsets(insets);
    });
}

// The edge decides which side the horizontal offset is measured from. On a 320 wide page a 100
// wide section with offset 16 starts at 16 on the left and at 320 - 16 - 100 = 204 on the right.
// Without an edge the offset is not used and x is 0.
LYCollectionViewBehaviorPtr floating(unsigned edges, graphics::Point offset) {
    return make<LYFloatingBehavior>([=](LYFloatingBehavior& behavior) {
        behavior.setRectEdge(edges);
        behavior.setFloatingOffset(offset);
    });
}

} // namespace

// The page rests at its top (no insets), so the scroll pass that follows
// every full pass leaves the laid-out places as they are.
TEST_F(LYCollectionViewLayoutTest, FullPassPlacesEverySectionAndSizesTheContent) {
    const auto padding = make<LYDefaultBehavior>([](LYDefaultBehavior& b) { b.setPadding(true); });
    // Content is at least as tall as the visible height: three sections ending at 130 still give
    // 480, while three of 200 give 600. A fixed section of 44 lowers that minimum to 480 - 44 =
    // 436. In the grid with insets, the first row starts at 50 + 10 = 60, the second at 60 + 40 +
    // 8 = 108, and the bottom inset puts the next section at 148 + 5 = 153. A header's level is
    // its section index plus 2, so sections 1 and 2 get 3 and 4.
    const std::vector<FullPassCase> cases = {
        {"default sections stack without gaps at their measured widths",
         {{{320, 40}, nullptr}, {{200, 60}, nullptr}, {{320, 30}, make<LYDefaultBehavior>()}},
         {{{0, 0, 320, 40}}, {{0, 40, 200, 60}}, {{0, 100, 320, 30}}},
         {320, 480}},
        {"content taller than the frame ends at the last section's bottom",
         {{{320, 200}, nullptr}, {{320, 200}, nullptr}, {{320, 200}, nullptr}},
         {{{0, 0, 320, 200}}, {{0, 200, 320, 200}}, {{0, 400, 320, 200}}},
         {320, 600}},
        {"padding leaves the cursor, so the next section overlaps",
         {{{320, 40}, padding}, {{320, 30}, nullptr}},
         {{{0, 0, 320, 40}}, {{0, 0, 320, 30}}},
         {320, 480}},
        {"fade stacks like the default",
         {{{320, 500}, make<LYFadeBehavior>()}, {{320, 20}, nullptr}},
         {{{0, 0, 320, 500}}, {{0, 500, 320, 20}}},
         {320, 520}},
        {"floating takes no room and goes above everything",
         {{{320, 40}, nullptr},
          {{100, 30}, floating(ui::RectEdgeLeft, {16, 8})},
          {{100, 30}, floating(ui::RectEdgeRight, {16, 8})},
          {{100, 30}, floating(ui::RectEdgeNone, {16, 8})},
          {{320, 20}, nullptr}},
         {{{0, 0, 320, 40}},
          {{16, 0, 100, 30}, 10001},
          {{204, 0, 100, 30}, 10001},
          {{0, 0, 100, 30}, 10001},
          {{0, 40, 320, 20}}},
         {320, 480}},
        {"background covers the frame whatever it measures, below every cell",
         {{{320, 40}, nullptr}, {{10, 10}, make<LYBackgroundBehavior>()}, {{320, 20}, nullptr}},
         {{{0, 0, 320, 40}}, {{0, 0, 320, 480}, -1}, {{0, 40, 320, 20}}},
         {320, 480}},
        {"headers go above the sections before them",
         {{{320, 40}, nullptr}, {{320, 30}, make<LYHeaderBehavior>()}, {{320, 20}, make<LYHeaderBehavior>()}},
         {{{0, 0, 320, 40}}, {{0, 40, 320, 30}, 3}, {{0, 70, 320, 20}, 4}},
         {320, 480}},
        {"fixed takes room and its height from the visible content height",
         {{{320, 44}, make<LYFixedBehavior>()}, {{320, 100}, nullptr}},
         {{{0, 0, 320, 44}, 10000}, {{0, 44, 320, 100}}},
         {320, 436}},
        {"catches stacks like the default, one level up",
         {{{320, 100}, make<LYCatchesBehavior>()}, {{320, 20}, nullptr}},
         {{{0, 0, 320, 100}, 1}, {{0, 100, 320, 20}}},
         {320, 480}},
        {"grid of four 100 wide cells: three in the first row",
         {{{100, 100}, grid()}, {{100, 100}, grid()}, {{100, 100}, grid()}, {{100, 100}, grid()}},
         {{{0, 0, 100, 100}}, {{100, 0, 100, 100}}, {{200, 0, 100, 100}}, {{0, 100, 100, 100}}},
         {320, 480}},
        {"grid between default sections, with insets and spacings",
         {{{320, 50}, nullptr},
          {{90, 40}, grid(8, 4, {10, 20, 5, 20})},
          {{90, 40}, grid(8, 4, {10, 20, 5, 20})},
          {{90, 40}, grid(8, 4, {10, 20, 5, 20})},
          {{90, 40}, grid(8, 4, {10, 20, 5, 20})},
          {{320, 20}, nullptr}},
         {{{0, 0, 320, 50}},
          {{20, 60, 90, 40}},
          {{114, 60, 90, 40}},
          {{208, 60, 90, 40}},
          {{20, 108, 90, 40}},
          {{0, 153, 320, 20}}},
         {320, 480}},
        {"a taller cell in the row lines up its bottom",
         {{{100, 50}, grid()}, {{100, 80}, grid()}},
         {{{0, 0, 100, 50}}, {{100, -30, 100, 80}}},
         {320, 480}},
        {"cells wider than a row: the first stays, the next starts a row",
         {{{400, 50}, grid()}, {{400, 30}, grid()}},
         {{{0, 0, 400, 50}}, {{0, 50, 400, 30}}},
         {320, 480}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One collection view shows all the cases in turn, so a case also depends on nothing being
        // left over from the page before it.
        show(c.sections);
        // The rectangle reaches far beyond the page on all sides, since a cell may begin above the
        // top, as the one at y -30 does. Checking the count first keeps the loop from running over
        // missing sections.
        ASSERT_EQ(layout->layoutAttributesForElementsInRect({-1000, -1000, 3000, 3000}).size(), c.expected.size());
        for (std::size_t section = 0; section < c.expected.size(); ++section) {
            SCOPED_TRACE("section " + std::to_string(section));
            EXPECT_EQ(frameOf(int(section)), c.expected[section].frame);
            EXPECT_EQ(attributesOf(int(section))->zIndex(), c.expected[section].zIndex);
        }
        EXPECT_EQ(layout->collectionViewContentSize(), c.contentSize);
        // The collection view keeps its own content size for scrolling, which has to follow the
        // layout's.
        EXPECT_EQ(collectionView->contentSize(), c.contentSize);
    }
}

// With no sections to measure, the height is what the insets leave of the frame: 480 - 10 - 20 =
// 450. The insets are set before the page is shown, so the first pass already sees them.
TEST_F(LYCollectionViewLayoutTest, EmptyPageFillsTheHeightBetweenTheIndicatorInsets) {
    collectionView->setScrollIndicatorInsets({10, 0, 20, 0});
    show({});
    EXPECT_EQ(layout->collectionViewContentSize(), (Size{320, 450}));
    EXPECT_TRUE(layout->layoutAttributesForElementsInRect({0, 0, 320, 480}).empty());
}

// The header rests at 300, below the first section, and sticks to the top once the page scrolls
// past that: offset 400 puts it at 400, and 250 brings it back to 300. Going down and up again
// shows that its resting place is not lost while it is moved.
TEST_F(LYCollectionViewLayoutTest, ScrollingRunsOnlyTheScrollPass) {
    show({{{320, 300}, nullptr}, {{320, 40}, make<LYHeaderBehavior>()}, {{320, 900}, nullptr}});
    // Read after the page is shown, so the measurements of the first full pass are already
    // included and any later increase comes from scrolling.
    const int measured = source->sizeQuestions;
    const auto header = attributesOf(1);
    for (double offset : {100.0, 400.0, 250.0, 0.0}) {
        scrollTo(offset);
        EXPECT_EQ(frameOf(1).origin.y, std::max(300.0, offset));
    }
    EXPECT_EQ(source->sizeQuestions, measured);
    EXPECT_EQ(attributesOf(1), header) << "the scroll pass moves the attributes in place";
}

// A full pass has to ask for section sizes again, so a higher question count is the sign of one. A
// scroll step, a frame moved without resizing and the invalidation of single items must all get by
// without it.
TEST_F(LYCollectionViewLayoutTest, WhatRunsAFullPass) {
    struct Case {
        std::string name;
        std::function<void(LYCollectionViewLayoutTest&)> change;
        bool fullPass;
    };
    const std::vector<Case> cases = {
        {"a scroll step",
         [](auto& t) {
             t.collectionView->setContentOffset({0, 30});
         },
         false},
        {"a move of the frame at the same size",
         [](auto& t) {
             t.collectionView->setFrame({10, 0, 320, 480});
         },
         false},
        {"a change of the frame size",
         [](auto& t) {
             t.collectionView->setFrame({0, 0, 300, 400});
         },
         true},
        {"invalidateLayout", [](auto& t) { t.layout->invalidateLayout(); }, true},
        {"the page's invalidation context",
         [](auto& t) { t.layout->invalidateLayoutWithContext(WLCollectionViewLayoutInvalidationContext()); }, true},
        {"a context of particular items",
         [](auto& t) {
             ui::CollectionViewLayoutInvalidationContext context;
             context.invalidateItemsAtIndexPaths({{0, 0}});
             t.layout->invalidateLayoutWithContext(context);
         },
         false},
        {"reloadData", [](auto& t) { t.collectionView->reloadData(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have left another frame or offset, so both are put back. The layout
        // is then forced, as work still pending from this reset would otherwise be counted as an
        // effect of the change.
        collectionView->setFrame({0, 0, 320, 480});
        show({{{320, 100}, nullptr}, {{10, 10}, make<LYBackgroundBehavior>()}});
        collectionView->setContentOffset({0, 0});
        collectionView->layoutIfNeeded();
        const int measured = source->sizeQuestions;
        c.change(*this);
        collectionView->layoutIfNeeded();
        // Only an increase matters; how often one pass asks about a section is left open.
        EXPECT_EQ(source->sizeQuestions > measured, c.fullPass);
    }
}

// The background measures 10 by 10 but takes the size of the new frame, so a stale full pass would
// show up as 320 by 480. The first section is still 320 wide, yet the content width follows the
// frame and becomes 300.
TEST_F(LYCollectionViewLayoutTest, ASizeChangeLaysOutForTheNewFrame) {
    show({{{320, 100}, nullptr}, {{10, 10}, make<LYBackgroundBehavior>()}});
    collectionView->setFrame({0, 0, 300, 400});
    collectionView->layoutIfNeeded();
    EXPECT_EQ(frameOf(1), (Rect{0, 0, 300, 400}));
    EXPECT_EQ(layout->collectionViewContentSize(), (Size{300, 400}));
}

// Each fixed section adds its height to the layout's share at the top, 44 + 44 = 88, next to the
// 10 that others set at the bottom. The minimum content height subtracts both: 480 - 88 - 10 =
// 382.
TEST_F(LYCollectionViewLayoutTest, OtherIndicatorInsetsSurviveThePasses) {
    collectionView->setScrollIndicatorInsets({0, 0, 10, 0});
    show({{{320, 44}, make<LYFixedBehavior>()}, {{320, 44}, make<LYFixedBehavior>()}, {{320, 100}, nullptr}});
    EXPECT_EQ(collectionView->scrollIndicatorInsets(), (EdgeInsets{88, 0, 10, 0}));
    EXPECT_EQ(LYScrollIndicatorInsets(*collectionView), (EdgeInsets{88, 0, 0, 0}));
    EXPECT_EQ(layout->collectionViewContentSize(), (Size{320, 382}));

    // A second pass starts with 88 already in the insets. It has to replace that share, because
    // adding to it would give 176.
    layout->invalidateLayout();
    collectionView->layoutIfNeeded();
    EXPECT_EQ(collectionView->scrollIndicatorInsets(), (EdgeInsets{88, 0, 10, 0})) << "nothing adds up";

    // With one fixed section left the share must also shrink, while the bottom inset set by others
    // stays at 10.
    source->sections = {{{320, 44}, make<LYFixedBehavior>()}};
    collectionView->reloadData();
    collectionView->layoutIfNeeded();
    EXPECT_EQ(collectionView->scrollIndicatorInsets(), (EdgeInsets{44, 0, 10, 0}));
}

// Even a pass that finds nothing to lay out has to withdraw the earlier top share of 44. Otherwise
// the indicator would stay indented and the height would come out as 426, not 480 - 10 = 470.
TEST_F(LYCollectionViewLayoutTest, APageWithoutSectionsGivesBackTheLayoutsInsets) {
    collectionView->setScrollIndicatorInsets({0, 0, 10, 0});
    show({{{320, 44}, make<LYFixedBehavior>()}});
    source->sections.clear();
    collectionView->reloadData();
    collectionView->layoutIfNeeded();
    EXPECT_EQ(collectionView->scrollIndicatorInsets(), (EdgeInsets{0, 0, 10, 0}));
    EXPECT_EQ(layout->collectionViewContentSize(), (Size{320, 470}));
}

// A section that updates its page while it is measured reloads the
// collection view in the middle of a full pass: the sections then no
// longer match the attributes that pass made.
TEST_F(LYCollectionViewLayoutTest, SectionsChangedDuringAFullPassAreLaidOutAgain) {
    // The page starts with three sections and switches to five while a size is being asked for.
    // Results of the interrupted pass would cover only three, so the checks for five attributes
    // and five cells at steps of 40 show that the reload was honoured.
    source->whileMeasuring = [this](ui::CollectionView& view) {
        source->sections.assign(5, SectionSpec{{320, 40}, nullptr});
        view.reloadData();
    };
    show({{{320, 40}, nullptr}, {{320, 40}, nullptr}, {{320, 40}, nullptr}});
    ASSERT_EQ(collectionView->numberOfSections(), 5);
    ASSERT_EQ(layout->layoutAttributesForElementsInRect({0, 0, 320, 480}).size(), 5u);
    for (int section = 0; section < 5; ++section) EXPECT_EQ(frameOf(section), (Rect{0, 40.0 * section, 320, 40}));
    EXPECT_EQ(collectionView->visibleCells().size(), 5u);
}

// The rectangle spans y 50 to 110. Section 0 ends at 40 and is out, section 1 covers 40 to 100 and
// section 2 covers 100 to 130, so both of these meet it. The second rectangle starts at exactly
// 130, where section 2 ends, and finds nothing.
TEST_F(LYCollectionViewLayoutTest, ElementsInARectangleInSectionOrder) {
    show({{{320, 40}, nullptr}, {{200, 60}, nullptr}, {{320, 30}, nullptr}});
    std::vector<int> found;
    for (const auto& attributes : layout->layoutAttributesForElementsInRect({0, 50, 320, 60}))
        found.push_back(attributes->indexPath().section);
    EXPECT_EQ(found, (std::vector<int>{1, 2}));
    EXPECT_TRUE(layout->layoutAttributesForElementsInRect({0, 130, 320, 50}).empty()) << "touching is not meeting";

    EXPECT_EQ(layout->layoutAttributesForItemAtIndexPath({1, 7}), attributesOf(1)) << "the item is not read";
    // A section past the end or below zero gives null, so callers can ask without checking the
    // range first.
    EXPECT_EQ(layout->layoutAttributesForItemAtIndexPath({3, 0}), nullptr);
    EXPECT_EQ(layout->layoutAttributesForItemAtIndexPath({-1, 0}), nullptr);
}

// The attributes can still be asked for by index path, but the query by rectangle returns none of
// them, and the collection view therefore shows no cells.
TEST_F(LYCollectionViewLayoutTest, NoDelegateNoElements) {
    show({{{320, 40}, nullptr}, {{320, 40}, nullptr}});
    collectionView->setDelegate({});
    collectionView->layoutIfNeeded();
    EXPECT_NE(attributesOf(0), nullptr);
    EXPECT_TRUE(layout->layoutAttributesForElementsInRect({0, 0, 320, 480}).empty());
    EXPECT_TRUE(collectionView->visibleCells().empty());
}

// A flow layout delegate cannot answer the page's questions about size and behavior. The header
// section thus loses its raised level and falls back to 0, each section measures nothing, and the
// content keeps just the minimum size of the frame.
TEST_F(LYCollectionViewLayoutTest, ADelegateOfAnotherKindGetsDefaultSectionsOfZeroSize) {
    auto other = std::make_shared<ui::CollectionViewDelegateFlowLayout>();
    show({{{320, 40}, make<LYHeaderBehavior>()}, {{320, 40}, nullptr}});
    collectionView->setDelegate(other);
    collectionView->layoutIfNeeded();
    EXPECT_EQ(frameOf(0), (Rect{0, 0, 0, 0}));
    EXPECT_EQ(attributesOf(0)->zIndex(), 0);
    EXPECT_EQ(layout->collectionViewContentSize(), (Size{320, 480}));
}
