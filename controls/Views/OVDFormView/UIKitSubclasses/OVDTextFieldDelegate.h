#pragma once

#include <string>

class OVDTextField;

// Hears the text changes of an OVDTextField.
class OVDTextFieldDelegate {
public:
    virtual ~OVDTextFieldDelegate() = default;
    virtual void textFieldDidUpdateText(OVDTextField& /*textField*/, const std::string& /*text*/) {}
};
