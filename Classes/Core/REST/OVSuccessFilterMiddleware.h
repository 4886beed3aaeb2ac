#pragma once

#include "Classes/Core/REST/OVRequestManagerMiddleware.h"

// Drops the body of a failed response that carries no error.
class OVSuccessFilterMiddleware : public OVBlockMiddleware {
public:
    static constexpr const char* kIdentifier = "OVSuccessFilterMiddleware";
    std::string identifier() const override { return kIdentifier; }

protected:
    Postflight defaultPostflight() const override;
};
