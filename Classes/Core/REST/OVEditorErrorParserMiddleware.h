#pragma once

#include "Classes/Core/REST/OVRequestManagerMiddleware.h"

// Turns a failed HTTP status into an error of that code in the kit's domain,
// described by the messages of the body: all values of a top-level object
// (the elements of those that are lists) or all elements of a top-level
// list, joined by ", ". The description keeps to 1024 bytes (cut with an
// ellipsis) and shows containers nested deeper than four levels as "…".
class OVEditorErrorParserMiddleware : public OVBlockMiddleware {
public:
    static constexpr const char* kIdentifier = "OVEditorErrorParserMiddleware";
    std::string identifier() const override { return kIdentifier; }

protected:
    Postflight defaultPostflight() const override;
};
