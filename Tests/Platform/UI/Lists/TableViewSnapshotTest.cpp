#include "Tests/Platform/UI/Lists/TableViewTestFixture.h"

#include "Platform/UI/Layers/Renderer.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <memory>

using ui::IndexPath;
using ui::TableView;
using ui::TableViewCell;

namespace {

class TableViewSnapshotTest : public uitests::TableViewTestFixture {
protected:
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
    dataSource->headerTitles = {"CONNECTIONS", "ALERTS", std::nullopt};
    dataSource->footerTitles = {std::nullopt, "Alerts follow the focus settings.", std::nullopt};
    dataSource->configure = [](TableViewCell& cell, const IndexPath& indexPath) {
        cell.detailTextLabel()->setText(indexPath.section == 0 ? "On" : "");
        cell.setAccessoryType(indexPath.section == 1 && indexPath.row == 0
                                  ? ui::TableViewCellAccessoryType::Checkmark
                                  : ui::TableViewCellAccessoryType::DisclosureIndicator);
    };
    grouped->setDataSource(dataSource);
    window->addSubview(grouped);
    window->layoutIfNeeded();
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
    plain->setRowHeight(ui::TableViewAutomaticDimension);
    plain->setDataSource(dataSource);
    window->addSubview(plain);
    window->layoutIfNeeded();
    // Into the second section: its header sticks to the top.
    plain->setContentOffset({0, 300});
    window->layoutIfNeeded();
    const auto image = ui::Renderer(2).renderView(*window);
    EXPECT_SNAPSHOT(*image, "table_plain_subtitle_cells", 16);
}
