#pragma once

#include "Classes/Core/REST/OVRequestManagerMiddleware.h"

// Rejects a response whose Content-Type does not fit the request's Accept
// header (error -1016, body dropped), and a missing response (error -1017).
class OVContentTypeFilterMiddleware : public OVBlockMiddleware {
public:
    static constexpr const char* kIdentifier = "OVContentTypeFilterMiddleware";
    std::string identifier() const override { return kIdentifier; }

protected:
    Postflight defaultPostflight() const override;
};
