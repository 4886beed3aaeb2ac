/*
 * Loads a table as the controller's view, links the controller to it as data source and delegate
 * where it adopts those interfaces, and deselects the table's rows before an appearance unless
 * told not to.
 */
#include "Platform/UI/Controllers/TableViewController.h"

#include "Platform/Graphics/Screen.h"

namespace ui {

void TableViewController::loadView() {
    auto table = std::make_shared<TableView>(graphics::Screen::main()->bounds(), style_);
    table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    adoptTableView(*table);
    setView(std::move(table));
}

void TableViewController::adoptTableView(TableView& tableView) {
    const auto self = shared_from_this();
    // The table gets weak references, as the controller itself owns the table; an interface it
    // does not adopt is left unset.
    if (auto dataSource = std::dynamic_pointer_cast<TableViewDataSource>(self))
        tableView.setDataSource(std::weak_ptr<TableViewDataSource>(dataSource));
    if (auto delegate = std::dynamic_pointer_cast<TableViewDelegate>(self))
        tableView.setDelegate(std::weak_ptr<TableViewDelegate>(delegate));
}

void TableViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (!clearsSelectionOnViewWillAppear_) return;
    // A view that is not a table ends here.
    const auto table = std::dynamic_pointer_cast<TableView>(viewIfLoaded());
    if (!table) return;
    for (const auto& indexPath : table->indexPathsForSelectedRows()) table->deselectRowAtIndexPath(indexPath, animated);
}

} // namespace ui
