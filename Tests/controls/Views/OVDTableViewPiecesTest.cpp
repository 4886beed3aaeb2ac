/*
 * Checks the hero image cell, the attributed text cell, the loading error view and the no-results
 * view. Three tests read constraints, frames and label texts straight from the views. The fourth
 * lays out a table in a window, fed by a small data source with a generated picture, and compares
 * the rendering with a snapshot. They share a fixture that sets up the kit's resources, holds a
 * manual clock and runs the main run loop's pending tasks at the end.
 */
#include "controls/Views/OVDAttributedTableViewCell.h"
#include "controls/Views/OVDImageTableViewCell.h"
#include "controls/Views/OVDNoResultsView.h"
#include "controls/Views/OVDTableLoadingErrorView.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Layout/LayoutDimension.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Lists/TableViewDataSource.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Support/ContrastRatio.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/ScopedValue.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each call makes a new object, so a test that compares images by pointer has to keep the one it
// passed in.
graphics::ImagePtr image() {
    return std::make_shared<graphics::Image>(2, 2, std::vector<std::uint32_t>(4, 0xff336699u));
}

// The constraints `view` holds that tie a width to another view's width.
std::vector<ui::LayoutConstraintPtr> widthTies(const ui::View& view) {
    std::vector<ui::LayoutConstraintPtr> ties;
    // A fixed width has no second item and is skipped. Only constraints held by the view itself
    // are searched, not those of its subviews.
    for (const auto& constraint : view.constraints())
        if (constraint->firstAttribute() == ui::LayoutAttribute::Width && constraint->secondItem())
            ties.push_back(constraint);
    return ties;
}

// A picture of a building: a sky over a front of lit windows
// and a paved floor, as a host's photo would show one, in 2x pixels.
graphics::ImagePtr buildingPhoto() {
    // At scale 2 this is 375 by 212 points: the width of the snapshot test's window and the hero
    // image's default height.
    const int width = 750, height = 424;
    std::vector<std::uint32_t> pixels(std::size_t(width * height));
    // Takes channels from 0 to 1 and packs them as opaque ARGB. Fractions are cut off, so 0.95
    // becomes 242.
    const auto rgb = [](double r, double g, double b) {
        return 0xff000000u | std::uint32_t(r * 255) << 16 | std::uint32_t(g * 255) << 8 | std::uint32_t(b * 255);
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double down = double(y) / height;
            std::uint32_t pixel = rgb(0.45 + 0.4 * down, 0.65 + 0.25 * down, 0.95);
            const bool facade = y > 110 && y < 330 && x > 60 && x < 690;
            // The front repeats every 70 by 60 pixels. Remainders 13 to 69 across and 15 to 59
            // down are glass, so a full window is 57 by 45 pixels and the rest is wall. Testing
            // facade first keeps both differences positive.
            const bool window = facade && (x - 60) % 70 > 12 && (y - 110) % 60 > 14;
            if (facade) pixel = window ? rgb(0.98, 0.86, 0.55) : rgb(0.3, 0.33, 0.38);
            // Floor tiles are 50 by 25 pixels and alternate by the parity of column plus row. At x
            // 0, y 330 the sum is 0 + 13, which is odd, so the lighter colour starts.
            if (y >= 330) pixel = ((x / 50 + y / 25) % 2) ? rgb(0.72, 0.7, 0.66) : rgb(0.64, 0.62, 0.58);
            pixels[std::size_t(y * width + x)] = pixel;
        }
    }
    return std::make_shared<graphics::Image>(width, height, std::move(pixels), 2);
}

// A place's details: its photo, then two rows of attributed text.
class PlaceDetails : public ui::TableViewDataSource {
public:
    // The extra row is the photo in row 0, so the text at index i appears in row i + 1.
    int numberOfRowsInSection(ui::TableView&, int) override { return int(texts.size()) + 1; }
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override {
        if (indexPath.row == 0) {
            // The cast is unchecked: the table must have this identifier registered with a
            // matching cell type before it asks for rows.
            auto cell = std::static_pointer_cast<OVDImageTableViewCell>(
                table.dequeueReusableCellWithIdentifier("hero", indexPath));
            cell->setHeroImage(photo);
            return cell;
        }
        auto cell = std::static_pointer_cast<OVDAttributedTableViewCell>(
            table.dequeueReusableCellWithIdentifier("text", indexPath));
        cell->setAttributedText(texts[std::size_t(indexPath.row - 1)]);
        return cell;
    }

    graphics::ImagePtr photo = buildingPhoto();
    std::vector<OVDAttributedTableViewCell::TextPtr> texts;
};

class TablePieces : public ::testing::Test {
protected:
    TablePieces() { testsupport::useKitResources(); }
    // The body runs before the members are destroyed, so the pending tasks still run under the
    // manual clock.
    ~TablePieces() override { foundation::RunLoop::main().runPendingTasks(); }
    foundation::ManualClock::Scope clock;
};

TEST_F(TablePieces, HeroImageCellRebuildsItsVerticalConstraintsOnlyForANewImage) {
    const auto cell = std::make_shared<OVDImageTableViewCell>();
    // The row's separator takes half a point below the content.
    cell->setFrame({0, 0, 320, 249.5});
    cell->layoutIfNeeded();
    // The content is 249 points high: 17 above the image, 212 for the image and 20 below it.
    EXPECT_EQ(cell->placemarkImageViewContainer()->frame(), (graphics::Rect{0, 17, 320, 212}));
    EXPECT_EQ(cell->constraintMetrics().at("imageViewHeight"), 212);
    EXPECT_EQ(cell->heroImageView()->layer()->cornerRadius(), 4);
    EXPECT_EQ(cell->placemarkImageViewContainer()->layer()->shadowOpacity(), 0.5);
    // Holding the old constraints keeps them alive, so the pointer comparison below is reliable
    // and their inactive state can still be read.
    const auto built = cell->verticalConstraints();
    const auto hero = image();
    cell->setHeroImage(hero);
    const auto rebuilt = cell->verticalConstraints();
    EXPECT_NE(rebuilt.front(), built.front());
    EXPECT_FALSE(built.front()->isActive());
    // Setting the same pointer again must leave the constraints as they are; the comparison is by
    // identity, not by pixels.
    cell->setHeroImage(hero);
    EXPECT_EQ(cell->verticalConstraints().front(), rebuilt.front()) << "the same image changes nothing";
    EXPECT_EQ(cell->heroImageView()->image(), hero);

    std::shared_ptr<OVDImageTableViewCell> later;
    {
        // The override ends with this block, but the cell made inside it keeps 150 afterwards, and
        // the earlier cell keeps 212. A change of the default thus reaches only cells created
        // while it holds.
        testsupport::ScopedValue height(OVDImageViewHeight, 150.0);
        later = std::make_shared<OVDImageTableViewCell>();
    }
    EXPECT_EQ(later->constraintMetrics().at("imageViewHeight"), 150);
    EXPECT_EQ(cell->constraintMetrics().at("imageViewHeight"), 212);
    EXPECT_EQ(later->contentView()->systemLayoutSizeFittingSize({320, 0}).height, 17 + 150 + 20);
}

TEST_F(TablePieces, RendersTheHeroImageAndAttributedTextCellsInATable) {
    // Declared first so that it is destroyed last, after the window and the table.
    ui::Application::Scope application;
    const auto window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 375, 480});
    window->makeKeyAndVisible();
    const auto details = std::make_shared<PlaceDetails>();
    graphics::TextAttributes title;
    title.font = graphics::Font::boldSystemFont(17);
    graphics::TextAttributes body;
    body.font = graphics::Font::systemFont(15);
    body.color = graphics::Color::rgba(0.33, 0.33, 0.35);
    graphics::AttributedText hours("Reception\n", title);
    // The line break at the end of the title run puts this text on a line of its own within the
    // same cell.
    hours.append("Open on weekdays from 8:00 to 18:00. Ask at the desk for a visitor badge and a parking pass.", body);
    graphics::AttributedText website("Book a meeting room at ", body);
    // The label marks the link itself: the host only names its URL.
    graphics::TextAttributes link = body;
    link.link = "https://example.com/rooms";
    website.append("example.com/rooms", link);
    // Filled before the table is laid out, because the row count comes from this list. The two
    // texts become rows 1 and 2.
    details->texts = {std::make_shared<const graphics::AttributedText>(hours),
                      std::make_shared<const graphics::AttributedText>(website)};

    const auto table = std::make_shared<ui::TableView>(window->bounds());
    table->registerClass<OVDImageTableViewCell>("hero");
    // This cell is made by its own create function, which takes a style and the identifier, so it
    // is registered through a factory instead of by class.
    table->registerCellFactory("text", [](const std::string& identifier) -> ui::TableViewCellPtr {
        return OVDAttributedTableViewCell::create(ui::TableViewCellStyle::Default, identifier);
    });
    table->setRowHeight(ui::TableViewAutomaticDimension);
    table->setDataSource(details);
    window->addSubview(table);
    // Layout makes the table ask the data source for its cells, so the rows, identifiers and row
    // height have to be set by now.
    window->layoutIfNeeded();
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*window), "hero_image_and_attributed_text_cells", 8);
}

TEST_F(TablePieces, LoadingErrorViewTiesItsButtonToTheCurrentSuperviewOnly) {
    const auto view = OVDTableLoadingErrorView::create("Offline");
    EXPECT_EQ(view->messageLabel()->text(), "Offline");
    EXPECT_GE(testsupport::contrastRatio(view->messageLabel()->textColor(), graphics::Color::white()), 4.5)
        << "readable on the white of a sheet";
    EXPECT_EQ(view->retryButton()->titleForState(ui::ControlStateNormal), "Retry");
    EXPECT_EQ(view->spacing(), 24);
    // The button's width is a share of the superview's width, so there is nothing to tie it to
    // before the view is added somewhere.
    EXPECT_FALSE(view->retryWidthRatioConstraint());
    const auto first = std::make_shared<ui::View>(graphics::Rect{0, 0, 300, 400});
    const auto second = std::make_shared<ui::View>(graphics::Rect{0, 0, 500, 400});
    first->addSubview(view);
    // Moves the view without removing it first. The tie to the first superview must go and one to
    // the second must take its place.
    second->addSubview(view);
    ASSERT_TRUE(view->retryWidthRatioConstraint());
    // In the 500-point superview this makes the button 172 points wide.
    EXPECT_EQ(view->retryWidthRatioConstraint()->multiplier(), 0.344);
    EXPECT_EQ(view->retryWidthRatioConstraint()->secondItem()->layoutItemView(), second.get());
    EXPECT_TRUE(widthTies(*first).empty());
    // Exactly one, so a move leaves no duplicate behind.
    EXPECT_EQ(widthTies(*second).size(), 1u);
    view->removeFromSuperview();
    EXPECT_FALSE(view->retryWidthRatioConstraint());
    EXPECT_TRUE(widthTies(*second).empty());
}

TEST_F(TablePieces, NoResultsViewNamesTheQuery) {
    const auto view = OVDNoResultsView::create(std::string("cafe"));
    EXPECT_EQ(view->messageLabel()->text(), "No results for 'cafe'");
    // Clearing the query empties the stored value but leaves the last message on the label, so the
    // two can differ until the next query is set.
    view->setQueryText(std::nullopt);
    EXPECT_EQ(view->messageLabel()->text(), "No results for 'cafe'");
    EXPECT_FALSE(view->queryText());
    view->setQueryText("desk 4");
    EXPECT_EQ(view->queryText(), "desk 4");
    EXPECT_EQ(view->messageLabel()->text(), "No results for 'desk 4'");
}

} // namespace
