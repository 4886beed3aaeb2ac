#pragma once

class OVDFormSwitchTableViewCell;

// Hears the switch of a switch cell change.
class OVDFormSwitchTableViewCellDelegate {
public:
    virtual ~OVDFormSwitchTableViewCellDelegate() = default;
    virtual void switchRowCell(OVDFormSwitchTableViewCell& /*cell*/, bool /*on*/) {}
};
