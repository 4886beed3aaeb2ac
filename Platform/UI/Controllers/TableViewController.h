#pragma once

#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Lists/TableView.h"

#include <memory>

namespace ui {

// A controller whose view is a table. The table it loads is the size of the
// main screen, stretches with its superview, and takes the controller as
// its data source and its delegate when the controller adopts
// TableViewDataSource or TableViewDelegate (a subclass adopts what it
// needs). Before each appearance the selected rows are deselected, unless
// clearsSelectionOnViewWillAppear is turned off.
//
// Create with std::make_shared. Main thread only.
class TableViewController : public ViewController {
public:
    explicit TableViewController(TableViewStyle style = TableViewStyle::Plain) : style_(style) {}

    TableViewStyle style() const { return style_; }
    // The view, loaded on first use; nullptr when a subclass loaded a view
    // that is not a table.
    std::shared_ptr<TableView> tableView() { return std::dynamic_pointer_cast<TableView>(view()); }
    // Makes `tableView` the view.
    void setTableView(std::shared_ptr<TableView> tableView) { setView(std::move(tableView)); }

    bool clearsSelectionOnViewWillAppear() const { return clearsSelectionOnViewWillAppear_; }
    void setClearsSelectionOnViewWillAppear(bool clears) { clearsSelectionOnViewWillAppear_ = clears; }

    void loadView() override;
    // Subclasses that override it call it.
    void viewWillAppear(bool animated) override;

protected:
    // Links `tableView` to this controller as data source and delegate,
    // as far as the controller adopts them; for subclasses' own tables.
    void adoptTableView(TableView& tableView);

private:
    TableViewStyle style_;
    bool clearsSelectionOnViewWillAppear_ = true;
};

} // namespace ui
