/*
 * Holds a switch's state twice, as a bool and as the row's value, with setOn writing both. A row
 * made by the constructor alone is off but has no value until setOn runs.
 */
#include "controls/Views/OVDFormView/Rows/OVDFormSwitchRow.h"

OVDFormSwitchRow::OVDFormSwitchRow(std::string title) : OVDFormRow(std::move(title), OVDFormRowTypeSwitch) {}

std::shared_ptr<OVDFormSwitchRow> OVDFormSwitchRow::switchRowWithTitle(std::string title, bool on) {
    auto row = std::make_shared<OVDFormSwitchRow>(std::move(title));
    row->setInitialValue(OVDFormValue(on));
    row->setOn(on);
    return row;
}

void OVDFormSwitchRow::setOn(bool on) {
    on_ = on;
    setValue(OVDFormValue(on));
}
