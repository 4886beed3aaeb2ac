/*
 * Ties a label and a segmented control to one table row for the row's whole life. The accessors
 * hand out the views to be configured but not replaced, the title lives in the label alone, and
 * changes of the control reach whichever delegate was last set.
 */
#pragma once

#include "Classes/Diagnostics/OVLogSettingsSegmentTableViewCellDelegate.h"
#include "Platform/UI/Controls/SegmentedControl.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Text/Label.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A log settings row: the domain's name over a segmented control of log
// levels, whose changes go to the delegate.
class OVLogSettingsSegmentTableViewCell : public ui::TableViewCell {
public:
    static constexpr double LabelFontSize = 13;
    static constexpr double ControlSpacing = 4;

    OVLogSettingsSegmentTableViewCell(ui::TableViewCellStyle style, std::optional<std::string> reuseIdentifier);

    const std::shared_ptr<ui::Label>& label() const { return label_; }
    const std::shared_ptr<ui::SegmentedControl>& segmentControl() const { return segmentControl_; }
    std::optional<std::string> title() const { return label_->text(); }
    void setTitle(std::optional<std::string> title) { label_->setText(std::move(title)); }
    std::weak_ptr<OVLogSettingsSegmentTableViewCellDelegate> delegate() const { return delegate_; }
    // The caller must keep the delegate alive elsewhere: once it is destroyed, changes are dropped
    // silently.
    void setDelegate(std::weak_ptr<OVLogSettingsSegmentTableViewCellDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The control's action.
    void segmentedControlValueChanged(const std::shared_ptr<ui::SegmentedControl>& control);

private:
    std::vector<ui::LayoutConstraintPtr> labelConstraints() const;
    std::vector<ui::LayoutConstraintPtr> segmentControlConstraints() const;

    std::shared_ptr<ui::Label> label_;
    std::shared_ptr<ui::SegmentedControl> segmentControl_;
    // Weak, so that a delegate that owns the table, and through it this cell, forms no ownership
    // cycle.
    std::weak_ptr<OVLogSettingsSegmentTableViewCellDelegate> delegate_;
};
