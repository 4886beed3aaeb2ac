#pragma once

#include "Platform/UI/Lists/TableViewDelegate.h"

#include <optional>

class OVDTableView;

// A table delegate that also hears the retry button of the loading-error
// view and tells whether the list is empty. Both members are optional.
class OVDTableViewDelegate : public ui::TableViewDelegate {
public:
    // false: not implemented.
    virtual bool tableViewRetryButtonTapped(OVDTableView& /*tableView*/) { return false; }
    // nullopt: not implemented.
    virtual std::optional<bool> tableViewIsEmpty(OVDTableView& /*tableView*/) { return std::nullopt; }
};
