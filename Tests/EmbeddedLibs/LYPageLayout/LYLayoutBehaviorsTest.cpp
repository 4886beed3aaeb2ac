/*
 * Runs layout behaviours through scroll passes on a 320 by 480 page and compares the resulting
 * frames, stacking order, alpha and visibility. A page is a list of section specs, a size plus a
 * behaviour or null; the fixture shows it, `scrollTo` moves the content offset, and the
 * expectations read what was laid out for that offset. Expected frames are in content coordinates,
 * so a section pinned to the screen has a y that changes with the offset, while one that scrolls
 * away keeps its y.
 */
#include "Tests/EmbeddedLibs/LYPageLayout/PageLayoutFixture.h"

#include "EmbeddedLibs/LYPageLayout/LYBackgroundBehavior.h"
#include "EmbeddedLibs/LYPageLayout/LYCatchesBehavior.h"
#include "EmbeddedLibs/LYPageLayout/LYFadeBehavior.h"
#include "EmbeddedLibs/LYPageLayout/LYFixedBehavior.h"
#include "EmbeddedLibs/LYPageLayout/LYFloatingBehavior.h"
#include "EmbeddedLibs/LYPageLayout/LYGridBehavior.h"
#include "EmbeddedLibs/LYPageLayout/LYHeaderBehavior.h"

#include <gtest/gtest.h>

using graphics::EdgeInsets;
using graphics::Rect;
using lytests::make;
using lytests::SectionSpec;

namespace {

class LYLayoutBehaviorsTest : public lytests::PageLayoutFixture {
public:
    // The page under a content inset and the window's safe area (which the
    // adjusted content inset adds), resting at `offsetY`.
    void show(std::vector<SectionSpec> page, EdgeInsets contentInset, EdgeInsets safeArea) {
        // Both insets are assigned on each call, zero included, so a table case does not inherit
        // those of the case before it. They go in ahead of the page so that its first layout
        // already sees them. This `show` hides the base one, which is why tests without insets
        // call `PageLayoutFixture::show` by its full name.
        window->setDeviceSafeAreaInsets(safeArea);
        collectionView->setContentInset(contentInset);
        PageLayoutFixture::show(std::move(page));
    }
};

// `edges` is a mask of RectEdge bits and `offset` the gap kept from those edges. In the corner
// case below, x is 320 - 100 - 16 = 204 and y is 480 - 34 - 16 - 30 = 400. With neither top nor
// bottom in the mask the y offset has no effect. The lambda copies both values, so it does not
// depend on the parameters' lifetime.
LYCollectionViewBehaviorPtr floating(unsigned edges, graphics::Point offset) {
    return make<LYFloatingBehavior>([=](LYFloatingBehavior& behavior) {
        behavior.setRectEdge(edges);
        behavior.setFloatingOffset(offset);
    });
}

// Gives a page enough content to scroll: 2000 points in a 480-point view leave room for the
// largest offset used here, 500.
const SectionSpec kLongRest{{320, 2000}, nullptr};

} // namespace

// Each case scrolls one page through its steps in order and checks the
// frame of one section after each.
TEST_F(LYLayoutBehaviorsTest, ScrollPassesMoveSectionsForTheOffset) {
    struct Case {
        std::string name;
        std::vector<SectionSpec> sections;
        EdgeInsets contentInset;
        EdgeInsets safeArea;
        int section;
        // Vertical content offset, then the frame expected there. Steps that return to an earlier
        // offset show that a frame follows from the current offset and does not build up from pass
        // to pass.
        std::vector<std::pair<double, Rect>> steps;
    };
    // The visible top is the offset plus the adjusted top inset, and a header takes the larger of
    // that and its own y. With insets 44 + 20 = 64, offset 36 puts the visible top at 100, exactly
    // the header's place, and offset 100 puts it at 164, where the header follows.
    const std::vector<Case> cases = {
        {"a header scrolls with the content, then stays at the visible top",
         {{{320, 100}, nullptr}, {{320, 40}, make<LYHeaderBehavior>()}, kLongRest},
         {},
         {},
         1,
         {{0, {0, 100, 320, 40}},
          {60, {0, 100, 320, 40}},
          {100, {0, 100, 320, 40}},
          {300, {0, 300, 320, 40}},
          {-50, {0, 100, 320, 40}}}},
        {"a header under a content inset and a safe area",
         {{{320, 100}, nullptr}, {{320, 40}, make<LYHeaderBehavior>()}, kLongRest},
         {44, 0, 0, 0},
         {20, 0, 0, 0},
         1,
         {{-64, {0, 100, 320, 40}}, {36, {0, 100, 320, 40}}, {100, {0, 164, 320, 40}}}},
        {"floating at the top follows the visible top",
         {{{100, 30}, floating(ui::RectEdgeTop | ui::RectEdgeLeft, {16, 8})}, kLongRest},
         {64, 0, 0, 0},
         {},
         0,
         {{-64, {16, 8, 100, 30}}, {200, {16, 272, 100, 30}}}},
        {"floating bottom right stays inside the corner, above the bottom inset",
         {{{100, 30}, floating(ui::RectEdgeBottom | ui::RectEdgeRight, {16, 16})}, kLongRest},
         {},
         {0, 0, 34, 0},
         0,
         {{0, {204, 400, 100, 30}}, {120, {204, 520, 100, 30}}}},
        {"floating with neither top nor bottom scrolls away",
         {{{100, 30}, floating(ui::RectEdgeLeft, {16, 8})}, kLongRest},
         {},
         {},
         0,
         {{0, {16, 0, 100, 30}}, {200, {16, 0, 100, 30}}}},
        {"a background stays behind the visible area",
         {kLongRest, {{10, 10}, make<LYBackgroundBehavior>()}},
         {},
         {},
         1,
         {{0, {0, 0, 320, 480}}, {300, {0, 300, 320, 480}}, {-40, {0, -40, 320, 480}}}},
        {"fixed stays at the offset plus the plain top content inset",
         {{{320, 44}, make<LYFixedBehavior>()}, kLongRest},
         {20, 0, 0, 0},
         {20, 0, 0, 0},
         0,
         {{-40, {0, -20, 320, 44}}, {0, {0, 20, 320, 44}}, {200, {0, 220, 320, 44}}}},
        {"catches stretches over the pulled-down area, its bottom in place",
         {{{320, 100}, make<LYCatchesBehavior>()}, kLongRest},
         {},
         {},
         0,
         {{0, {0, 0, 320, 100}},
          {-60, {0, -60, 320, 160}},
          {-20, {0, -20, 320, 120}},
          {0, {0, 0, 320, 100}},
          {50, {0, 0, 320, 100}}}},
        {"catches under a top inset",
         {{{320, 100}, make<LYCatchesBehavior>()}, kLongRest},
         {64, 0, 0, 0},
         {},
         0,
         {{-64, {0, 0, 320, 100}}, {-124, {0, -60, 320, 160}}, {-64, {0, 0, 320, 100}}, {36, {0, 0, 320, 100}}}},
        {"grid cells do not move",
         {{{320, 100}, nullptr}, {{100, 50}, make<LYGridBehavior>()}, kLongRest},
         {},
         {},
         1,
         {{0, {0, 100, 100, 50}}, {500, {0, 100, 100, 50}}}},
        {"default sections do not move",
         {{{320, 100}, nullptr}, {{200, 50}, nullptr}, kLongRest},
         {},
         {},
         1,
         {{0, {0, 100, 200, 50}}, {500, {0, 100, 200, 50}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.sections, c.contentInset, c.safeArea);
        for (const auto& [offset, frame] : c.steps) {
            SCOPED_TRACE("offset " + std::to_string(offset));
            scrollTo(offset);
            EXPECT_EQ(frameOf(c.section), frame);
        }
    }
}

// The headers are laid out at y 0 and 140. At offset 100 the first is pinned at 100 and ends just
// where the second begins; at 500 both are pinned to the same place. The second does not push the
// first away, so the z index has to decide which one is seen.
TEST_F(LYLayoutBehaviorsTest, LaterHeadersCoverEarlierOnes) {
    PageLayoutFixture::show({{{320, 40}, make<LYHeaderBehavior>()},
                             {{320, 100}, nullptr},
                             {{320, 40}, make<LYHeaderBehavior>()},
                             kLongRest});
    scrollTo(100);
    EXPECT_EQ(frameOf(0).origin.y, 100);
    EXPECT_EQ(frameOf(2).origin.y, 140);
    scrollTo(500);
    EXPECT_EQ(frameOf(0).origin.y, 500);
    EXPECT_EQ(frameOf(2).origin.y, 500);
    EXPECT_GT(attributesOf(2)->zIndex(), attributesOf(0)->zIndex());
}

// Alpha depends on how far the section's top has risen above the bottom of the visible area. In
// the first case that is 480 - (500 - offset): 100 at offset 120, still opaque; 125 at 145, half
// faded; 150 at 170, clear but not yet hidden; 151 at 171, hidden. A bottom inset of 34 moves
// these points 34 further on, so the half fade comes at 179.
TEST_F(LYLayoutBehaviorsTest, FadeHidesSectionsAsTheyMoveUp) {
    struct Step {
        double offset;
        bool hidden;
        double alpha;
    };
    struct Case {
        std::string name;
        double fadeDistance;
        EdgeInsets safeArea;
        std::vector<Step> steps;
    };
    // The fading section is laid out at y 500, 40 high.
    const std::vector<Case> cases = {
        {"opaque within the fade distance, over 50 points to clear, then hidden",
         100,
         {},
         {{0, false, 1}, {120, false, 1}, {145, false, 0.5}, {170, false, 0}, {171, true, 0}, {0, false, 1}}},
        {"the visible area less the adjusted insets",
         100,
         {20, 0, 34, 0},
         {{0, false, 1}, {179, false, 0.5}, {205, true, 0.5}, {154, false, 1}}},
        {"no fade distance: from the bottom of the visible area",
         0,
         {},
         {{20, false, 1}, {45, false, 0.5}, {71, true, 0.5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fade = make<LYFadeBehavior>([&](LYFadeBehavior& b) { b.setFadeDistance(c.fadeDistance); });
        show({{{320, 500}, nullptr}, {{320, 40}, fade}, kLongRest}, {}, c.safeArea);
        for (const auto& step : c.steps) {
            SCOPED_TRACE("offset " + std::to_string(step.offset));
            scrollTo(step.offset);
            EXPECT_EQ(attributesOf(1)->isHidden(), step.hidden);
            // A hidden section keeps the alpha it had.
            if (!step.hidden) {
                EXPECT_DOUBLE_EQ(attributesOf(1)->alpha(), step.alpha);
            }
        }
    }
}

// At offset 0 the section's top is already 480 points above the bottom of the view, so it is past
// the fade before any scrolling. The cell is checked as well as the attributes, because the hidden
// flag has to reach the view on screen.
TEST_F(LYLayoutBehaviorsTest, AFadeSectionAtTheTopIsHiddenAtRest) {
    PageLayoutFixture::show({{{320, 40}, make<LYFadeBehavior>()}, kLongRest});
    EXPECT_TRUE(attributesOf(0)->isHidden());
    const auto cell = collectionView->cellForItemAtIndexPath({0, 0});
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->isHidden());
}
