/*
 * Checks how a table view controller ties itself to the table it creates, and what happens to a
 * selected row when the controller appears. Touching tableView() loads the table; a subclass that
 * implements the data source or delegate interface is then found serving it, while a plain
 * controller leaves both empty.
 */
#include "Platform/UI/Controllers/TableViewController.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Lists/TableViewDataSource.h"
#include "Platform/UI/Lists/TableViewDelegate.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using graphics::Rect;
using ui::IndexPath;
using ui::TableView;
using ui::TableViewCell;
using ui::TableViewController;

namespace {

// Three rows; adopts both table protocols.
class ListController : public TableViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    int numberOfRowsInSection(TableView&, int) override { return 3; }
    // Returns a fresh, empty cell each time, as the tests look at selection and not at content.
    ui::TableViewCellPtr cellForRowAtIndexPath(TableView&, const IndexPath&) override {
        return std::make_shared<TableViewCell>();
    }
};

class TableViewControllerTest : public ::testing::Test {
protected:
    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, 390, 844});
};

TEST_F(TableViewControllerTest, TheLoadedTableServesTheControllerAsFarAsItAdoptsTheProtocols) {
    const auto list = std::make_shared<ListController>();
    const auto table = list->tableView();
    ASSERT_TRUE(table);
    // The table is the controller's view itself, not a subview of it.
    EXPECT_EQ(table, list->view());
    // The cast picks out the interface's part of the object, whose address can differ from that of
    // the controller under multiple inheritance.
    EXPECT_EQ(table->dataSource().lock().get(), static_cast<ui::TableViewDataSource*>(list.get()));
    EXPECT_EQ(table->delegate().lock().get(), static_cast<ui::TableViewDelegate*>(list.get()));

    // A controller that adopts neither leaves the table unserved.
    const auto plain = std::make_shared<TableViewController>(ui::TableViewStyle::Grouped);
    EXPECT_EQ(plain->tableView()->style(), ui::TableViewStyle::Grouped);
    EXPECT_FALSE(plain->tableView()->dataSource().lock());
    EXPECT_FALSE(plain->tableView()->delegate().lock());
}

TEST_F(TableViewControllerTest, AppearingClearsTheSelectionUnlessTurnedOff) {
    for (const bool clears : {true, false}) {
        const auto list = std::make_shared<ListController>();
        list->setClearsSelectionOnViewWillAppear(clears);
        // Loads the rows before one is selected, so that row 1 of the three exists.
        list->tableView()->reloadData();
        list->tableView()->selectRowAtIndexPath(IndexPath{0, 1}, false, ui::TableViewScrollPosition::None);
        // Becoming the root of the visible window makes the controller appear, which is when the
        // selection is cleared or kept.
        window->setRootViewController(list);
        window->makeKeyAndVisible();
        EXPECT_EQ(list->tableView()->indexPathForSelectedRow().has_value(), !clears) << clears;
    }
}

} // namespace
