#pragma once

#include "Platform/UI/Text/KeyInput.h"

#include <string>

namespace ui {

class TextView;

// What a text view asks of and tells its delegate; every member is
// optional and the defaults are the platform's.
class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;

    // Before the view becomes first responder; false keeps it from editing.
    virtual bool textViewShouldBeginEditing(TextView& /*textView*/) { return true; }
    virtual void textViewDidBeginEditing(TextView& /*textView*/) {}
    // Before the view resigns; false keeps it editing.
    virtual bool textViewShouldEndEditing(TextView& /*textView*/) { return true; }
    virtual void textViewDidEndEditing(TextView& /*textView*/) {}
    // Before typing replaces `range` (bytes of the UTF-8 text) with
    // `replacement` (empty when deleting, "\n" for the return key); false
    // leaves the text as it is.
    virtual bool textViewShouldChangeTextInRange(TextView& /*textView*/, TextRange /*range*/,
                                                 const std::string& /*replacement*/) {
        return true;
    }
    // After typing changed the text.
    virtual void textViewDidChange(TextView& /*textView*/) {}
};

} // namespace ui
