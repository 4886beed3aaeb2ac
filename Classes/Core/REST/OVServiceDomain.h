#pragma once

#include "Platform/Foundation/Installable.h"

#include <string>
#include <utility>

// The built-in service domain.
extern const char* const kDomainName; // "orvane.example"

// The service's registrable domain, installed for the process: kDomainName
// unless the host sets another (OVDomainConfig::setDomainName). The
// authentication middlewares send credentials only to its hosts. A test sets
// its own with OVServiceDomain::Scope (std::make_shared<OVServiceDomain>("...")).
struct OVServiceDomain : foundation::Installable<OVServiceDomain> {
    OVServiceDomain() = default;
    explicit OVServiceDomain(std::string name) : name(std::move(name)) {}
    const std::string name = kDomainName;
};
