#pragma once

#include "controls/Views/OVDFormView/Rows/OVDFormRow.h"

#include <memory>
#include <string>

// An on/off row (type 4); its value is the state as a bool.
class OVDFormSwitchRow : public OVDFormRow {
public:
    static std::shared_ptr<OVDFormSwitchRow> switchRowWithTitle(std::string title, bool on);
    explicit OVDFormSwitchRow(std::string title);

    bool on() const { return on_; }
    // Also sets the value (not the initial value).
    void setOn(bool on);

private:
    bool on_ = false;
};
