#pragma once

#include <string>

class OVDFormTextFieldTableViewCell;

// Hears the text changes of a text-field cell.
class OVDFormTextFieldTableViewCellDelegate {
public:
    virtual ~OVDFormTextFieldTableViewCellDelegate() = default;
    virtual void textFieldCell(OVDFormTextFieldTableViewCell& /*cell*/, const std::string& /*updatedText*/) {}
};
