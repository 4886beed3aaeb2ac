#pragma once

#include "Platform/UI/Lists/IndexPath.h"
#include "Platform/UI/Lists/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {

class TableView;

// What a table view asks for its rows. Sections and rows are counted,
// then the cell of each row that comes into view is asked for (dequeued
// from the table and configured for the row). The other members are
// optional, with the platform's defaults.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;

    virtual int numberOfSectionsInTableView(TableView& /*tableView*/) { return 1; }
    virtual int numberOfRowsInSection(TableView& tableView, int section) = 0;
    // Must answer a cell; a table that gets none throws foundation::Exception
    // (InternalInconsistencyException).
    virtual TableViewCellPtr cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) = 0;

    // Shown in the table's standard header and footer views.
    virtual std::optional<std::string> titleForHeaderInSection(TableView& /*tableView*/, int /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<std::string> titleForFooterInSection(TableView& /*tableView*/, int /*section*/) {
        return std::nullopt;
    }

    // Whether the row can be edited (swiped, or shown with editing controls).
    virtual bool canEditRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) { return true; }
    // The user confirmed the editing style's action on the row (the
    // standard "Delete" swipe button): change the data, then tell the table.
    virtual void commitEditingStyle(TableView& /*tableView*/, TableViewCellEditingStyle /*style*/,
                                    const IndexPath& /*indexPath*/) {}
};

} // namespace ui
