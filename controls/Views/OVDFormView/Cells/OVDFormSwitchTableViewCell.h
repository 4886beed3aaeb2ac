#pragma once

#include "Platform/UI/Controls/Switch.h"
#include "controls/Views/OVDFormView/Cells/OVDFormSwitchTableViewCellDelegate.h"
#include "controls/Views/OVDFormView/Cells/OVDFormViewTableViewCell.h"

// Shows a switch row: a switch below the title, on as the row's value says,
// enabled unless the row is disabled; reports the user's changes.
class OVDFormSwitchTableViewCell : public OVDFormViewTableViewCell {
public:
    using OVDFormViewTableViewCell::OVDFormViewTableViewCell;
    static std::string identifier() { return ovdFormCellIdentifier<OVDFormSwitchTableViewCell>(); }

    void setUp() override;
    void configure(const OVDFormRowPtr& row) override;

    const std::shared_ptr<ui::Switch>& theSwitch() const { return switch_; }
    std::weak_ptr<OVDFormSwitchTableViewCellDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVDFormSwitchTableViewCellDelegate> delegate) { delegate_ = std::move(delegate); }

    // The switch's value-changed action.
    void switchValueChanged(const std::shared_ptr<ui::Switch>& sender);

private:
    std::shared_ptr<ui::Switch> switch_ = std::make_shared<ui::Switch>();
    std::weak_ptr<OVDFormSwitchTableViewCellDelegate> delegate_;
};
