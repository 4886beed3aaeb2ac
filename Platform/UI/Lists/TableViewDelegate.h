#pragma once

#include "Platform/UI/Lists/IndexPath.h"
#include "Platform/UI/Lists/ScrollViewDelegate.h"
#include "Platform/UI/Lists/SwipeActionsConfiguration.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Lists/TableViewRowAction.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class TableView;

// What a table view tells and asks its delegate, beyond what a scroll view
// does; every member is optional. The default answers are the table's own
// settings (rowHeight, sectionHeaderHeight, …), so a delegate overrides
// only what differs per row.
class TableViewDelegate : public ScrollViewDelegate {
public:
    // ---- Display
    // Before a row's cell (a section's header or footer view) comes into
    // view, and after it left it.
    virtual void willDisplayCell(TableView& /*tableView*/, TableViewCell& /*cell*/, const IndexPath& /*indexPath*/) {}
    virtual void didEndDisplayingCell(TableView& /*tableView*/, TableViewCell& /*cell*/,
                                      const IndexPath& /*indexPath*/) {}
    virtual void willDisplayHeaderView(TableView& /*tableView*/, View& /*view*/, int /*section*/) {}
    virtual void willDisplayFooterView(TableView& /*tableView*/, View& /*view*/, int /*section*/) {}
    virtual void didEndDisplayingHeaderView(TableView& /*tableView*/, View& /*view*/, int /*section*/) {}
    virtual void didEndDisplayingFooterView(TableView& /*tableView*/, View& /*view*/, int /*section*/) {}

    // ---- Heights (TableViewAutomaticDimension: sized by the content)
    virtual double heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath);
    virtual double heightForHeaderInSection(TableView& tableView, int section);
    virtual double heightForFooterInSection(TableView& tableView, int section);
    // Heights to reckon with until the rows come into view.
    virtual double estimatedHeightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath);
    virtual double estimatedHeightForHeaderInSection(TableView& tableView, int section);
    virtual double estimatedHeightForFooterInSection(TableView& tableView, int section);

    // ---- Header and footer views (nullptr: the standard view of the title, if any)
    virtual ViewPtr viewForHeaderInSection(TableView& /*tableView*/, int /*section*/) { return nullptr; }
    virtual ViewPtr viewForFooterInSection(TableView& /*tableView*/, int /*section*/) { return nullptr; }

    // ---- Highlight and selection
    virtual bool shouldHighlightRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {
        return true;
    }
    virtual void didHighlightRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {}
    virtual void didUnhighlightRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {}
    // The row to select (or deselect) instead, or nullopt for none.
    virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView& /*tableView*/, const IndexPath& indexPath) {
        return indexPath;
    }
    virtual std::optional<IndexPath> willDeselectRowAtIndexPath(TableView& /*tableView*/, const IndexPath& indexPath) {
        return indexPath;
    }
    virtual void didSelectRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {}
    virtual void didDeselectRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {}
    // A detail button accessory was tapped.
    virtual void accessoryButtonTappedForRowWithIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {}

    // ---- Editing
    // Delete unless the data source says the row cannot be edited.
    virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath);
    virtual std::optional<std::string>
    titleForDeleteConfirmationButtonForRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {
        return "Delete";
    }
    // Swipe buttons: a configuration wins over row actions, which win over
    // the editing style's standard Delete button.
    virtual SwipeActionsConfigurationPtr
    trailingSwipeActionsConfigurationForRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {
        return nullptr;
    }
    virtual std::vector<TableViewRowActionPtr> editActionsForRowAtIndexPath(TableView& /*tableView*/,
                                                                            const IndexPath& /*indexPath*/) {
        return {};
    }
    virtual bool shouldIndentWhileEditingRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {
        return true;
    }
    // Around a swipe that uncovered a row's buttons.
    virtual void willBeginEditingRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {}
    virtual void didEndEditingRowAtIndexPath(TableView& /*tableView*/, const std::optional<IndexPath>& /*indexPath*/) {}
};

} // namespace ui
