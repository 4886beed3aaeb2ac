/*
 * Answers the height and editing questions that a delegate leaves at their defaults. Heights and
 * estimates come from the matching setting of the table that asks, read at the time of the call,
 * while the editing style depends on the table's data source.
 */
#include "Platform/UI/Lists/TableViewDelegate.h"

#include "Platform/UI/Lists/TableView.h"

namespace ui {

double TableViewDelegate::heightForRowAtIndexPath(TableView& tableView, const IndexPath& /*indexPath*/) {
    return tableView.rowHeight();
}

double TableViewDelegate::heightForHeaderInSection(TableView& tableView, int /*section*/) {
    return tableView.sectionHeaderHeight();
}

double TableViewDelegate::heightForFooterInSection(TableView& tableView, int /*section*/) {
    return tableView.sectionFooterHeight();
}

// Reads its own table setting, so overriding heightForRowAtIndexPath alone leaves this estimate
// unchanged.
double TableViewDelegate::estimatedHeightForRowAtIndexPath(TableView& tableView, const IndexPath& /*indexPath*/) {
    return tableView.estimatedRowHeight();
}

double TableViewDelegate::estimatedHeightForHeaderInSection(TableView& tableView, int /*section*/) {
    return tableView.estimatedSectionHeaderHeight();
}

double TableViewDelegate::estimatedHeightForFooterInSection(TableView& tableView, int /*section*/) {
    return tableView.estimatedSectionFooterHeight();
}

TableViewCellEditingStyle TableViewDelegate::editingStyleForRowAtIndexPath(TableView& tableView,
                                                                           const IndexPath& indexPath) {
    // The data source is held weakly, so it is locked for the length of the call; once it is gone,
    // the answer is None.
    const auto dataSource = tableView.dataSource().lock();
    if (dataSource && dataSource->canEditRowAtIndexPath(tableView, indexPath)) return TableViewCellEditingStyle::Delete;
    return TableViewCellEditingStyle::None;
}

} // namespace ui
