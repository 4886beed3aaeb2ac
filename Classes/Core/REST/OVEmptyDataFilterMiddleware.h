#pragma once

#include "Classes/Core/REST/OVRequestManagerMiddleware.h"

// Turns the empty body of a successful JSON response into no object.
class OVEmptyDataFilterMiddleware : public OVBlockMiddleware {
public:
    static constexpr const char* kIdentifier = "OVEmptyDataFilterMiddleware";
    std::string identifier() const override { return kIdentifier; }

protected:
    Postflight defaultPostflight() const override;
};
