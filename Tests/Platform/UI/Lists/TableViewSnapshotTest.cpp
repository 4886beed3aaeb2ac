/*
 * Draws whole tables and compares them with stored pictures, and for right-to-left layout also
 * measures the drawn pixels. A test fills the shared data source, gives its own table a cell
 * factory, adds the table to the window, lays it out and renders the window at scale 2. The
 * factory and the data source must use the same identifier, since that is how a row finds its cell
 * style. The chevron helpers turn a rendered row into a few numbers, so that a mirrored arrow is
 * checked by direction and not by picture alone.
 */
#include "Tests/Platform/UI/Lists/TableViewTestFixture.h"

#include "Platform/Graphics/Image.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

using ui::IndexPath;
using ui::TableView;
using ui::TableViewCell;

namespace {

class TableViewSnapshotTest : public uitests::TableViewTestFixture {
protected:
    // Takes the fixture's own table out of the window, so that the pictures show just the table a
    // test adds.
    TableViewSnapshotTest() { table->removeFromSuperview(); }
};

} // namespace

TEST_F(TableViewSnapshotTest, GroupedTableWithHeaders) {
    auto grouped = std::make_shared<TableView>(graphics::Rect{0, 0, 320, 480}, ui::TableViewStyle::Grouped);
    grouped->registerCellFactory("Value1", [](const std::string& identifier) {
        return std::make_shared<TableViewCell>(ui::TableViewCellStyle::Value1, identifier);
    });
    dataSource->identifier = "Value1";
    dataSource->rows = {{"Wi-Fi", "Bluetooth"}, {"Notifications", "Sounds", "Do Not Disturb"}, {"General"}};
    // A section without a title is given as nullopt; the lists of headers and footers match the
    // sections by position.
    dataSource->headerTitles = {"CONNECTIONS", "ALERTS", std::nullopt};
    dataSource->footerTitles = {std::nullopt, "Alerts follow the focus settings.", std::nullopt};
    dataSource->configure = [](TableViewCell& cell, const IndexPath& indexPath) {
        // Sets the detail text for every row, empty where there is none, so that a reused cell
        // cannot keep the text of another row.
        cell.detailTextLabel()->setText(indexPath.section == 0 ? "On" : "");
        cell.setAccessoryType(indexPath.section == 1 && indexPath.row == 0
                                  ? ui::TableViewCellAccessoryType::Checkmark
                                  : ui::TableViewCellAccessoryType::DisclosureIndicator);
    };
    grouped->setDataSource(dataSource);
    window->addSubview(grouped);
    window->layoutIfNeeded();
    // Selected without animation and after the layout, so the picture shows the finished selected
    // look of "Sounds".
    grouped->selectRowAtIndexPath(IndexPath{1, 1}, false, ui::TableViewScrollPosition::None);
    const auto image = ui::Renderer(2).renderView(*window);
    EXPECT_SNAPSHOT(*image, "table_grouped_with_headers", 16);
}

TEST_F(TableViewSnapshotTest, PlainTableWithSubtitleCellsAndStickyHeader) {
    auto plain = std::make_shared<TableView>(graphics::Rect{0, 0, 320, 480});
    plain->registerCellFactory("Subtitle", [](const std::string& identifier) {
        return std::make_shared<TableViewCell>(ui::TableViewCellStyle::Subtitle, identifier);
    });
    dataSource->identifier = "Subtitle";
    dataSource->rows = {uitests::numbered("Level", 4), uitests::numbered("Floor", 12)};
    dataSource->headerTitles = {"North Tower", "Annex"};
    dataSource->configure = [](TableViewCell& cell, const IndexPath& indexPath) {
        cell.detailTextLabel()->setText(indexPath.row % 2 ? "2 friends here" : "Updated just now");
    };
    // Lets the subtitle cells set their own row height from their two lines of text.
    plain->setRowHeight(ui::TableViewAutomaticDimension);
    plain->setDataSource(dataSource);
    window->addSubview(plain);
    window->layoutIfNeeded();
    // Into the second section: its header sticks to the top.
    plain->setContentOffset({0, 300});
    // The new offset brings in other rows and moves the header, which needs a second pass before
    // drawing.
    window->layoutIfNeeded();
    const auto image = ui::Renderer(2).renderView(*window);
    EXPECT_SNAPSHOT(*image, "table_plain_subtitle_cells", 16);
}

namespace {

// Where the chevron of a drawn row is: its ink's left and right edges and
// its tip, the middle of the ink on the row through the ink's middle.
struct Chevron {
    // In pixels of the drawn image. -1 stands for not found, as a real position is 0 or more.
    double left = -1, right = -1, tip = -1;
};

Chevron chevronOf(const graphics::Image& row) {
    // Its own light grey, bluer than the text's anti-aliasing; the
    // separator along the bottom is left out.
    const auto isChevron = [&](int x, int y) {
        const auto pixel = row.pixelAt(x, y);
        // Red may be 191 to 207 and blue 196 to 212, with blue at least 3 above red. (199, 204)
        // passes, while a neutral (200, 200) is near enough in both but fails on the difference.
        return std::abs(pixel.red - 199) <= 8 && std::abs(pixel.blue - 204) <= 8 && pixel.blue - pixel.red >= 3 &&
               y < row.pixelHeight() - 4;
    };
    // The box starts inside out, so the first matching pixel sets all four edges, and a maxX still
    // at -1 means there was none.
    int minX = row.pixelWidth(), maxX = -1, minY = row.pixelHeight(), maxY = -1;
    for (int y = 0; y < row.pixelHeight(); ++y)
        for (int x = 0; x < row.pixelWidth(); ++x)
            if (isChevron(x, y))
                minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    if (maxX < 0) return {};
    // The two arms meet at half height, so the ink on that row lies at the tip. With ink from x
    // 590 to 604 pointing right, the mean there is near 604, beyond the box's middle of 597.
    const int middle = (minY + maxY) / 2;
    double sum = 0;
    int count = 0;
    for (int x = minX; x <= maxX; ++x)
        if (isChevron(x, middle)) sum += x, ++count;
    return {double(minX), double(maxX), count ? sum / count : -1};
}

} // namespace

// Right to left a row is mirrored: its texts at the right, the accessory at
// the left, the disclosure chevron pointing left; left to right the other
// way round.
TEST_F(TableViewSnapshotTest, RowsMirrorRightToLeft) {
    const struct {
        ui::SemanticContentAttribute direction;
        bool atLeft;
    } cases[] = {
        {ui::SemanticContentAttribute::ForceLeftToRight, false},
        {ui::SemanticContentAttribute::ForceRightToLeft, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.atLeft ? "right to left" : "left to right");
        auto plain = std::make_shared<TableView>(graphics::Rect{0, 0, 320, 240});
        // Set on the table and not on the cells, so the test also shows that the rows follow their
        // table's direction.
        plain->setSemanticContentAttribute(c.direction);
        plain->registerCellFactory("Value1", [](const std::string& identifier) {
            return std::make_shared<TableViewCell>(ui::TableViewCellStyle::Value1, identifier);
        });
        dataSource->identifier = "Value1";
        dataSource->rows = {{"Wi-Fi", "General", "Language", "About"}};
        dataSource->configure = [](TableViewCell& cell, const IndexPath& indexPath) {
            // Indexed by row, so both arrays need an entry for each of the four rows. Row 0, the
            // one measured below, has a plain disclosure chevron.
            const ui::TableViewCellAccessoryType accessories[] = {
                ui::TableViewCellAccessoryType::DisclosureIndicator,
                ui::TableViewCellAccessoryType::DisclosureIndicator, ui::TableViewCellAccessoryType::Checkmark,
                ui::TableViewCellAccessoryType::DetailDisclosureButton};
            const char* details[] = {"On", "", "English", ""};
            cell.detailTextLabel()->setText(details[indexPath.row]);
            cell.setAccessoryType(accessories[indexPath.row]);
        };
        plain->setDataSource(dataSource);
        window->addSubview(plain);
        window->layoutIfNeeded();

        const auto cell = plain->cellForRowAtIndexPath(IndexPath{0, 0});
        ASSERT_TRUE(cell);
        // The label sits in the content view, whose origin may shift when the accessory is on the
        // left, so its bounds are converted to the cell before comparing with the margins.
        const graphics::Rect text = cell->textLabel()->convertRectToView(cell->textLabel()->bounds(), cell.get());
        const double width = cell->bounds().width();
        // The cell is drawn alone at scale 2, so the chevron's positions are in pixels and are
        // halved below to compare with widths in points.
        const Chevron chevron = chevronOf(*ui::Renderer(2).renderView(*cell));
        ASSERT_GE(chevron.left, 0) << "a chevron is drawn";
        // The middle of the chevron's box. The tip lies to the left or right of it according to
        // where the arrow points, and both are in pixels.
        const double middle = (chevron.left + chevron.right) / 2;
        if (c.atLeft) {
            EXPECT_NEAR(text.maxX(), width - 16, 0.5) << "the text at the right";
            EXPECT_LT(chevron.right / 2, width / 2) << "the chevron at the left";
            EXPECT_LT(chevron.tip, middle) << "pointing left";
            EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*window), "table_rows_right_to_left", 16);
        } else {
            EXPECT_NEAR(text.minX(), 16, 0.5) << "the text at the left";
            EXPECT_GT(chevron.left / 2, width / 2) << "the chevron at the right";
            EXPECT_GT(chevron.tip, middle) << "pointing right";
        }
        // The next case adds a table of its own to the same window, so this one must go first or
        // it would stay in the picture.
        plain->removeFromSuperview();
    }
}
