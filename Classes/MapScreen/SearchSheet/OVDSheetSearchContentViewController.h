#pragma once

#include "Platform/UI/Layout/LayoutConstraint.h"

#include <utility>
#include <vector>

// A table the search sheet can show as its content: the sheet keeps here
// the constraints that pin the table's view into it while it is shown.
class OVDSheetSearchContentViewController {
public:
    virtual ~OVDSheetSearchContentViewController() = default;

    const std::vector<ui::LayoutConstraintPtr>& pinningConstraints() const { return pinningConstraints_; }
    void setPinningConstraints(std::vector<ui::LayoutConstraintPtr> constraints) {
        pinningConstraints_ = std::move(constraints);
    }

private:
    std::vector<ui::LayoutConstraintPtr> pinningConstraints_;
};
