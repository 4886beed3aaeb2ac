/*
 * Puts a switch below the title of a form cell and keeps it in step with the row. Configuring
 * pushes the row's value and enabled state into the switch; a change by the user travels the other
 * way, through a weakly held delegate.
 */
#include "controls/Views/OVDFormView/Cells/OVDFormSwitchTableViewCell.h"

namespace {

bool isOn(const std::optional<OVDFormValue>& value) {
    if (!value) return false;
    if (const auto* flag = std::get_if<bool>(&*value)) return *flag;
    // A number is on unless it is 0, so 2 reads as on; text, like a missing value, reads as off.
    if (const auto* number = std::get_if<unsigned long>(&*value)) return *number != 0;
    return false;
}

} // namespace

void OVDFormSwitchTableViewCell::setUp() {
    OVDFormViewTableViewCell::setUp();
    switch_->setTranslatesAutoresizingMaskIntoConstraints(false);
    switch_->addTarget(sharedSelf<OVDFormSwitchTableViewCell>(), &OVDFormSwitchTableViewCell::switchValueChanged,
                       ui::ControlEventValueChanged);
    stackView()->addArrangedSubview(switch_);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void OVDFormSwitchTableViewCell::configure(const OVDFormRowPtr& row) {
    OVDFormViewTableViewCell::configure(row);
    switch_->setOn(row && isOn(row->value()), false);
    switch_->setEnabled(row && !row->disabled());
}

void OVDFormSwitchTableViewCell::switchValueChanged(const std::shared_ptr<ui::Switch>& sender) {
    if (const auto delegate = delegate_.lock())
        delegate->switchRowCell(*this, sender ? sender->isOn() : switch_->isOn());
}
