#pragma once

#include "Platform/UI/Text/KeyInput.h"

#include <string>

namespace ui {

class TextField;

// What a text field asks of and tells its delegate; every member is
// optional and the defaults are the platform's.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;

    // Before the field becomes first responder; false keeps it from editing.
    virtual bool textFieldShouldBeginEditing(TextField& /*textField*/) { return true; }
    // The field became first responder and edits.
    virtual void textFieldDidBeginEditing(TextField& /*textField*/) {}
    // Before the field resigns; false keeps it editing.
    virtual bool textFieldShouldEndEditing(TextField& /*textField*/) { return true; }
    virtual void textFieldDidEndEditing(TextField& /*textField*/) {}
    // Before typing replaces `range` (bytes of the UTF-8 text) with
    // `replacement` (empty when deleting); false leaves the text as it is.
    virtual bool textFieldShouldChangeCharactersInRange(TextField& /*textField*/, TextRange /*range*/,
                                                        const std::string& /*replacement*/) {
        return true;
    }
    // Before the clear button empties the field; false keeps the text.
    virtual bool textFieldShouldClear(TextField& /*textField*/) { return true; }
    // The return key was pressed; false skips the field's own handling.
    virtual bool textFieldShouldReturn(TextField& /*textField*/) { return true; }
};

} // namespace ui
