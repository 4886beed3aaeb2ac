#pragma once

#include "Platform/UI/Controls/SegmentedControl.h"
#include "controls/Views/OVDFormView/Cells/OVDFormSegmentControlTableViewCellDelegate.h"
#include "controls/Views/OVDFormView/Cells/OVDFormViewTableViewCell.h"

// Shows a segment row: the platform's segmented control below the title,
// with exactly the row's segments and choice, enabled unless the row is
// disabled; reports the segment the user picks.
class OVDFormSegmentControlTableViewCell : public OVDFormViewTableViewCell {
public:
    using OVDFormViewTableViewCell::OVDFormViewTableViewCell;
    static std::string identifier() { return ovdFormCellIdentifier<OVDFormSegmentControlTableViewCell>(); }

    void setUp() override;
    void configure(const OVDFormRowPtr& row) override;

    const std::shared_ptr<ui::SegmentedControl>& segmentControl() const { return segmentControl_; }
    std::weak_ptr<OVDFormSegmentControlTableViewCellDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVDFormSegmentControlTableViewCellDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The control's value-changed action.
    void segmentControlValueChanged(const std::shared_ptr<ui::SegmentedControl>& sender);

private:
    std::shared_ptr<ui::SegmentedControl> segmentControl_ = std::make_shared<ui::SegmentedControl>();
    std::weak_ptr<OVDFormSegmentControlTableViewCellDelegate> delegate_;
};
