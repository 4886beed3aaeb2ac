/*
 * Checks a page control's size, the clamping of its current page, paging by taps and the colours
 * of its dots. Taps go through the fixture's window, and colours are read from rendered pixels at
 * computed dot centres. Setting a page by code and tapping are told apart by a counter of sent
 * events.
 */
#include "Platform/UI/Controls/PageControl.h"
#include "Tests/Platform/UI/ControlsTestFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using graphics::Color;
using graphics::Point;
using graphics::Rect;
using graphics::Size;
using ui::PageControl;
using Pixel = graphics::Image::Pixel;

namespace {

// Starts with three pages, the number `dot` relies on; tests that change it can't use `dot`
// afterwards.
class PageControlTest : public uitests::ControlsTestFixture {
protected:
    PageControlTest() {
        window->addSubview(control);
        control->setNumberOfPages(3);
    }

    // The centre of dot `page` in the window, for a control of 3 pages.
    static Point dot(int page) { return {160 - 19.5 + 3.5 + page * 16, 118.5}; }

    std::shared_ptr<PageControl> control = std::make_shared<PageControl>(Rect{0, 100, 320, 37});
};

} // namespace

TEST_F(PageControlTest, SizeForNumberOfPages) {
    struct Case {
        int pages;
        Size size;
    };
    // Dots are 7 wide with gaps of 9: three pages take 3 * 7 + 2 * 9 = 39. Negative counts are
    // treated as zero.
    for (const auto& [pages, size] : std::vector<Case>{{-2, {0, 37}}, {0, {0, 37}}, {1, {7, 37}}, {3, {39, 37}}}) {
        EXPECT_EQ(PageControl::sizeForNumberOfPages(pages), size) << pages;
        control->setNumberOfPages(pages);
        EXPECT_EQ(control->intrinsicContentSize(), size) << pages;
        EXPECT_EQ(control->numberOfPages(), std::max(0, pages));
    }
}

TEST_F(PageControlTest, TheCurrentPageIsClampedToThePages) {
    struct Case {
        int pages;
        int requested;
        int current;
    };
    for (const auto& c : std::vector<Case>{{5, 2, 2}, {5, -1, 0}, {5, 5, 4}, {5, 99, 4}, {0, 3, 0}, {1, 1, 0}}) {
        control->setNumberOfPages(c.pages);
        control->setCurrentPage(c.requested);
        EXPECT_EQ(control->currentPage(), c.current) << c.pages << " pages, page " << c.requested;
    }
    control->setNumberOfPages(5);
    control->setCurrentPage(4);
    // Fewer pages pull the current page along, from 4 to the new last page 1.
    control->setNumberOfPages(2);
    EXPECT_EQ(control->currentPage(), 1);
}

TEST_F(PageControlTest, ATapOnEitherHalfMovesOnePage) {
    const auto changes = countEvents(*control);
    control->setCurrentPage(1);
    EXPECT_EQ(*changes, 0);
    struct Step {
        Point tap;
        int page;
        int changes;
    };
    // The counts add up over the steps, so their order matters. A tap at either end changes
    // neither page nor count.
    const std::vector<Step> steps = {
        {{100, 118}, 0, 1}, {{10, 118}, 0, 1},                      // no page before the first
        {{200, 118}, 1, 2}, {{310, 118}, 2, 3}, {{170, 118}, 2, 3}, // nor after the last
    };
    for (const auto& step : steps) {
        touches.tap(step.tap);
        EXPECT_EQ(control->currentPage(), step.page) << step.tap.description();
        EXPECT_EQ(*changes, step.changes) << step.tap.description();
    }
}

TEST_F(PageControlTest, DrawsTheCurrentPageInItsOwnColour) {
    window->setBackgroundColor(Color::black());
    control->setCurrentPage(1);
    control->setPageIndicatorTintColor(Color::blue());
    control->setCurrentPageIndicatorTintColor(Color::red());
    EXPECT_EQ(pixelAt(dot(0)), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(dot(1)), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(dot(2)), (Pixel{0, 0, 255, 255}));
    // Halfway between two dots the window shows through.
    EXPECT_EQ(pixelAt({dot(0).x + 8, dot(0).y}), (Pixel{0, 0, 0, 255}));

    // One page: shown unless hidden for a single page.
    control->setNumberOfPages(1);
    control->setHidesForSinglePage(true);
    EXPECT_EQ(pixelAt({160, 118.5}), (Pixel{0, 0, 0, 255}));
    control->setHidesForSinglePage(false);
    EXPECT_EQ(pixelAt({160, 118.5}), (Pixel{255, 0, 0, 255}));
}
