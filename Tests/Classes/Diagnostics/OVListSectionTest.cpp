// The rows of the diagnostics pages: list rows with their arrow, warning
// and action, the group header, the map band, on a live page; and a
// picture of a diagnostics page, also laid out right to left.

#include "Classes/Diagnostics/OVListSection.h"
#include "Classes/Diagnostics/OVListCell.h"
#include "Classes/Diagnostics/OVListHeaderCell.h"
#include "Classes/Diagnostics/OVListHeaderSection.h"
#include "Classes/Diagnostics/OVMapSection.h"
#include "EmbeddedLibs/LYPageLayout/LYPageViewController.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Tests/EmbeddedLibs/LYPageLayout/PageScene.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using lypagetests::ScriptedPage;

class DiagnosticsRows : public lypagetests::PageScene {
protected:
    DiagnosticsRows() { testsupport::useKitResources(); }
    std::shared_ptr<OVListSection> row(const std::string& title, const std::string& detail,
                                       std::function<void()> action = {}) {
        auto made = std::make_shared<OVListSection>(title, detail, std::move(action));
        page->rows.push_back(made);
        return made;
    }
    std::shared_ptr<OVListCell> cellOf(int section) const {
        return std::dynamic_pointer_cast<OVListCell>(
            controller->collectionView()->cellForItemAtIndexPath(ui::IndexPath::forItem(0, section)));
    }
    graphics::ImagePtr picture() const {
        const ui::Renderer renderer(2);
        return renderer.renderView(*window);
    }
    // Shows the page as it stands.
    void present() {
        controller = LYPageViewController::create(page);
        show(controller);
    }
    // A debug page as a developer sees it.
    void fillDebugPage() {
        page->pageTitle = "Debug";
        page->rows.push_back(std::make_shared<OVListHeaderSection>("Settings"));
        row("Beacon signal", "Strongest", [] {})->setShowActionIndicator(true);
        row("Log level", "Info", [] {})->setShowActionIndicator(true);
        auto warning = row("Bluetooth", "Off");
        warning->setShowWarningView(true);
        page->rows.push_back(std::make_shared<OVListHeaderSection>("About"));
        row("Kit version", "4.2.0");
        row("Device", "A long description of the device that takes two lines");
    }

    std::shared_ptr<ScriptedPage> page = std::make_shared<ScriptedPage>();
    std::shared_ptr<LYPageViewController> controller;
};

// Where the drawn arrow's tip is, across its width (0 left, 1 right): the
// middle of the ink on its middle row.
double arrowTip(const ui::View& arrow) {
    const graphics::ImagePtr& drawn = arrow.layer()->contents();
    if (!drawn) return -1;
    const int y = drawn->pixelHeight() / 2;
    double sum = 0;
    int inked = 0;
    for (int x = 0; x < drawn->pixelWidth(); ++x) {
        if (drawn->pixelAt(x, y).alpha < 128) continue;
        sum += x + 0.5;
        ++inked;
    }
    return inked ? sum / inked / drawn->pixelWidth() : -1;
}

// Rows with an action take taps and run it; rows without take no touches.
// The arrow sits 10 points in from the trailing edge and the detail ends 20
// points before it (20 before the edge without an arrow); a warning row carries the stripe and the red tint.
TEST_F(DiagnosticsRows, ArrowWarningAndActionOnALivePage) {
    int taps = 0;
    fillDebugPage();
    std::dynamic_pointer_cast<OVListSection>(page->rows[1])->setAction([&] { ++taps; });
    present();
    touches.tap(middleOfSection(*controller, 1));
    settle();
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(cellOf(5)->isUserInteractionEnabled()) << "a row without an action";
    page->rows[5]->select();

    const auto arrowRow = cellOf(1);
    ASSERT_TRUE(arrowRow);
    const graphics::Rect arrow = arrowRow->rightAccessoryView()->frame();
    EXPECT_NEAR(arrow.maxX(), arrowRow->bounds().width() - 10, 0.5);
    EXPECT_NEAR(arrowRow->detailLabel()->frame().maxX(), arrow.minX() - 20, 0.5);
    EXPECT_GT(arrowTip(*arrowRow->rightAccessoryView()), 0.6) << "points right";
    const auto plain = cellOf(5);
    EXPECT_EQ(plain->rightAccessoryView()->frame(), graphics::Rect{});
    EXPECT_NEAR(plain->detailLabel()->frame().maxX(), plain->bounds().width() - 20, 0.5);

    const auto warned = cellOf(3);
    EXPECT_EQ(warned->warningView()->frame(), (graphics::Rect{0, 0, 4, warned->bounds().height()}));
    EXPECT_EQ(warned->backgroundColor(), OVListCell::WarningColor.withAlpha(0.1));
    EXPECT_SNAPSHOT(*picture(), "diagnostics-rows", 8);
    warned->setShowWarningView(false);
    EXPECT_EQ(warned->backgroundColor(), graphics::Color::white()) << "at once, without a reload";
}

// Heights: at least 50; a detail taller than the title makes the row 16
// plus twice its height. The header is a 27-point band in capitals.
TEST_F(DiagnosticsRows, HeightsAndTheHeaderBand) {
    OVListCell sizing({0, 0, 10, 10});
    OVListSection empty("", "");
    EXPECT_EQ(empty.sizeThatFits({320, 400}, sizing).height, 50);
    OVListSection tall("Device", "A long description of the device that wraps onto several lines of text here");
    EXPECT_GT(tall.sizeThatFits({320, 400}, sizing).height, 50);

    OVListHeaderSection header("Settings");
    OVListHeaderCell band({0, 0, 320, 27});
    header.configureCell(band);
    EXPECT_EQ(band.title(), "SETTINGS");
    EXPECT_EQ(header.sizeThatFits({320, 400}, band), (graphics::Size{320, 27}));
    EXPECT_EQ(band.backgroundColor(), graphics::Color::rgba(46 / 255.0, 124 / 255.0, 190 / 255.0, 1));
}

// Right to left, the title sits at the right edge and the arrow at the
// left, pointing left.
TEST_F(DiagnosticsRows, RightToLeftMirrorsTheRow) {
    ui::Application::shared()->setUserInterfaceLayoutDirection(ui::UserInterfaceLayoutDirection::RightToLeft);
    fillDebugPage();
    present();
    const auto cell = cellOf(1);
    ASSERT_TRUE(cell);
    EXPECT_NEAR(cell->titleLabel()->frame().maxX(), cell->bounds().width() - 10, 0.5);
    EXPECT_NEAR(cell->rightAccessoryView()->frame().minX(), 10, 0.5);
    const double tip = arrowTip(*cell->rightAccessoryView());
    EXPECT_GE(tip, 0) << "an arrow is drawn";
    EXPECT_LT(tip, 0.4) << "points left";
    EXPECT_SNAPSHOT(*picture(), "diagnostics-rows-rtl", 8);
}

// A reload that shows the same beacon keeps the map section in place.
TEST_F(DiagnosticsRows, AMapSectionStaysForTheSameBeacon) {
    auto beacon = std::make_shared<OVBeacon>();
    OVMapSection shown(beacon);
    OVMapSection same(beacon);
    OVMapSection other(std::make_shared<OVBeacon>());
    OVMapSection none;
    EXPECT_TRUE(shown.updateWithSection(same));
    EXPECT_FALSE(shown.updateWithSection(other));
    EXPECT_FALSE(shown.updateWithSection(none));
    EXPECT_TRUE(OVMapSection().updateWithSection(none));
    OVListCell sizing({0, 0, 10, 10});
    EXPECT_EQ(shown.sizeThatFits({300, 900}, sizing), (graphics::Size{300, 200}));
}

} // namespace
