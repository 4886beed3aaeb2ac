#pragma once

#include "Classes/Core/REST/OVRequestManagerMiddleware.h"
#include "Platform/Foundation/JSON.h"

// Reading options of OVJSONObjectByRemovingKeysWithNullValues (the platform
// JSON reader's bits; containers stay immutable values in C++ either way).
inline constexpr unsigned OVJSONReadingMutableContainers = 1;
inline constexpr unsigned OVJSONReadingMutableLeaves = 2;

// The value with every dictionary key whose value is null removed, at every
// depth; nulls inside arrays stay.
foundation::JSON OVJSONObjectByRemovingKeysWithNullValues(const foundation::JSON& value, unsigned options);

// Parses the body of a JSON response (also of a failed one, so that error
// bodies reach the error parser parsed) and removes null-valued keys.
class OVJSONMiddleware : public OVBlockMiddleware {
public:
    static constexpr const char* kIdentifier = "OVJSONMiddleware";
    std::string identifier() const override { return kIdentifier; }

protected:
    Postflight defaultPostflight() const override;
};
