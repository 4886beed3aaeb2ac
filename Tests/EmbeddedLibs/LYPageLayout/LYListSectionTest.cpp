// The ready-made list and header sections: their cells' sizes, texts and
// colours, taps on a live page, and pictures of a settings-like page.

#include "EmbeddedLibs/LYPageLayout/LYListSection.h"

#include "EmbeddedLibs/LYPageLayout/LYHeaderBehavior.h"
#include "EmbeddedLibs/LYPageLayout/LYListCell.h"
#include "EmbeddedLibs/LYPageLayout/LYListHeaderCell.h"
#include "EmbeddedLibs/LYPageLayout/LYListHeaderSection.h"
#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Tests/EmbeddedLibs/LYPageLayout/PageScene.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using lypagetests::ScriptedPage;

// The width offered when sizing, and that of the cells built at their real size.
constexpr double kWidth = 320;

// The height of `text` wrapped at `width` in the 12-point text font that
// rows are measured with.
double measuredHeight(const std::string& text, double width) {
    graphics::TextAttributes attributes;
    attributes.font = graphics::Font::systemFont(12);
    return graphics::AttributedText(text, attributes).boundingRect({width, 0}).height();
}

// The sizing cell starts at an arbitrary 10 by 10. The expected sizes are 320 wide all the same,
// so the result must come from the offered width and the texts, not from the cell's current frame.
// The offered height of 400 is not filled either.
graphics::Size rowSize(LYListSection& section) {
    const auto sizing = std::make_shared<LYListCell>(graphics::Rect{0, 0, 10, 10});
    return section.sizeThatFits({kWidth, 400}, *sizing);
}

class LYListSectionTest : public lypagetests::PageScene {
protected:
    // Shared with the controller, which takes its sections from `rows` when it is created. Rows
    // therefore have to be added before `create` is called.
    std::shared_ptr<ScriptedPage> page = std::make_shared<ScriptedPage>();

    void header(const std::string& title) { page->rows.push_back(std::make_shared<LYListHeaderSection>(title)); }
    // An empty `action` makes a plain row that ignores touches. The section is returned as well as
    // added, so a test can go on using it.
    std::shared_ptr<LYListSection> row(const std::string& title, const std::string& detail,
                                       std::function<void()> action = {}) {
        auto made = std::make_shared<LYListSection>(title, detail, std::move(action));
        page->rows.push_back(made);
        return made;
    }

    // A diagnostics page as a developer sees it, on a phone with a home button.
    void fillDiagnostics() {
        window->setDeviceSafeAreaInsets({20, 0, 0, 0});
        page->pageTitle = "Diagnostics";
        header("Positioning");
        row("Location services", "Authorized");
        row("Beacons in range", "7");
        row("Last fix", "2.4 s ago");
        header("Campaigns");
        row("Active campaigns", "3");
        // Long enough to wrap, so the pictures also cover a row laid out with several lines of
        // detail.
        row("Region", "Sample building, second floor, north wing next to the café and the main stairs");
        row("Notifications", "Allowed");
        header("Logs");
        // An empty lambda still counts as an action, so these rows take touches although a tap
        // does nothing.
        row("Log level", "Debug", [] {});
        row("Open the log viewer", "", [] {});
        row("Send the campaign log", "", [] {});
    }
};

TEST_F(LYListSectionTest, ARowIsFiftyPointsHighUntilItsDetailNeedsMoreLines) {
    LYListSection oneLine("Beacons in range", "7");
    EXPECT_EQ(rowSize(oneLine), (graphics::Size{kWidth, 50}));

    const std::string longDetail = "Sample building, second floor, north wing next to the café, the main stairs, "
                                   "the lifts and the meeting rooms on the courtyard side";
    LYListSection tall("Region", longDetail);
    const graphics::Size size = rowSize(tall);
    EXPECT_GT(size.height, 50);
    graphics::TextAttributes attributes;
    attributes.font = graphics::Font::systemFont(12);
    // The title's width on one line. It is taken off the space left for the detail, so a longer
    // title makes the detail wrap earlier.
    const double titleWidth = graphics::AttributedText("Region", attributes).boundingRect({kWidth - 20, 0}).width();
    // The detail wraps at the row's width less the title and 60 points, and the row is twice the
    // wrapped height plus 16. With a title 40 points wide the detail would get 320 - 40 - 60 = 220
    // points, and a text 45 points high would give a row of 106. Results under 50 are raised to
    // 50, as for the short row above.
    EXPECT_DOUBLE_EQ(size.height, 16 + 2 * measuredHeight(longDetail, kWidth - titleWidth - 60));

    // Without a title the detail has the width less 60 points.
    LYListSection untitled("", longDetail);
    EXPECT_DOUBLE_EQ(rowSize(untitled).height, 16 + 2 * measuredHeight(longDetail, kWidth - 60));
}

// One cell is configured by two sections in turn, as happens when cells are reused.
// `configureCell` therefore has to set the interaction flag both ways, or a tappable row would
// stay dead in a cell that last showed a plain one.
TEST_F(LYListSectionTest, OnlyARowWithAnActionTakesTouches) {
    const auto made = std::make_shared<LYListCell>(graphics::Rect{0, 0, kWidth, 50});
    LYListCell& cell = *made;
    LYListSection plain("Beacons in range", "7");
    plain.configureCell(cell);
    EXPECT_FALSE(cell.isUserInteractionEnabled());
    EXPECT_EQ(cell.title(), "Beacons in range");
    EXPECT_EQ(cell.detailTitle(), "7");
    plain.select(); // nothing to run

    int runs = 0;
    LYListSection tappable("Log level", "Debug", [&runs] { ++runs; });
    tappable.configureCell(cell);
    EXPECT_TRUE(cell.isUserInteractionEnabled());
    EXPECT_EQ(runs, 0) << "configuring runs nothing";
}

TEST_F(LYListSectionTest, TappingARowOnThePageRunsItsActionOnce) {
    header("Logs");
    int runs = 0;
    row("Log level", "Debug", [&runs] { ++runs; });
    const auto controller = LYPageViewController::create(page);
    show(controller);
    // The header is section 0, so the row is section 1.
    touches.tap(middleOfSection(*controller, 1));
    settle();
    EXPECT_EQ(runs, 1);
}

TEST_F(LYListSectionTest, ATouchedOrSelectedRowDarkens) {
    const auto made = std::make_shared<LYListCell>(graphics::Rect{0, 0, kWidth, 50});
    LYListCell& cell = *made;
    // Zero white at a tenth of full opacity: a faint black that darkens whatever lies behind the
    // cell.
    const auto pressed = graphics::Color::white(0, 0.1);
    EXPECT_EQ(cell.backgroundColor(), graphics::Color::white());
    cell.setHighlighted(true);
    EXPECT_EQ(cell.backgroundColor(), pressed);
    cell.setHighlighted(false);
    EXPECT_EQ(cell.backgroundColor(), graphics::Color::white());
    cell.setSelected(true);
    EXPECT_EQ(cell.backgroundColor(), pressed);
    cell.setSelected(false);
    EXPECT_EQ(cell.backgroundColor(), graphics::Color::white());
}

TEST_F(LYListSectionTest, TheSeparatorIsOneDevicePixelHigh) {
    graphics::Screen::Scope screen;
    for (const double scale : {1.0, 2.0, 3.0}) {
        // The scale is set before the cell is made, and a new cell is made for each scale, so no
        // layout from another scale is left over. At scale 3 the line is a third of a point high
        // and runs from about 49.67 to 50; thirds are not exact in binary, hence the tolerance.
        screen->setScale(scale);
        const auto made = std::make_shared<LYListCell>(graphics::Rect{0, 0, kWidth, 50});
        LYListCell& cell = *made;
        cell.layoutIfNeeded();
        EXPECT_NEAR(cell.separator()->frame().height(), 1 / scale, 1e-9) << "scale " << scale;
        EXPECT_NEAR(cell.separator()->frame().maxY(), 50, 1e-9) << "scale " << scale;
        EXPECT_EQ(cell.separator()->frame().minX(), 10) << "scale " << scale;
    }
}

TEST_F(LYListSectionTest, AHeaderIsTwentySevenPointsHighWithItsTitleInUpperCase) {
    // The sharp s becomes two letters in upper case, so this title fails if letters are converted
    // one for one.
    LYListHeaderSection section("Straße");
    const auto made = std::make_shared<LYListHeaderCell>(graphics::Rect{0, 0, 10, 10});
    LYListHeaderCell& cell = *made;
    EXPECT_EQ(section.sizeThatFits({kWidth, 400}, cell), (graphics::Size{kWidth, 27}));
    section.configureCell(cell);
    EXPECT_EQ(cell.title(), "STRASSE");
    EXPECT_EQ(cell.label()->text(), "STRASSE");
    // A cell without a title must also clear its label, or a reused header would keep showing the
    // old text.
    cell.setTitle(std::nullopt);
    EXPECT_FALSE(cell.label()->text());

    EXPECT_FALSE(section.behavior()) << "until it is shown";
    // `setup` is what creates the behaviour that makes the header stick. A controller calls it
    // when it takes the section in; here it is called by hand.
    section.setup();
    EXPECT_TRUE(std::dynamic_pointer_cast<LYHeaderBehavior>(section.behavior()));
}

TEST_F(LYListSectionTest, DrawsADiagnosticsPage) {
    fillDiagnostics();
    const auto controller = LYPageViewController::create(page);
    show(controller);
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*window), "list_sections_diagnostics_page", 8);
}

// Scrolled, the header of the rows on screen sticks under the navigation
// bar, above the rows that pass beneath it.
TEST_F(LYListSectionTest, HeadersStickToTheTopWhileTheRowsScroll) {
    fillDiagnostics();
    const auto controller = LYPageViewController::create(page);
    show(controller);
    const auto& view = controller->collectionView();
    // The first header and its three rows take 27 + 3 * 50 = 177 points, so the Campaigns header
    // belongs at 177 and an offset of 200 is just past it. The first header is pinned at 200 too
    // and has to lie beneath it. The Logs header starts no higher than 354 and still scrolls with
    // its rows.
    view->setContentOffset({0, 200});
    settle();
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*window), "list_sections_sticky_header", 8);
}

} // namespace
