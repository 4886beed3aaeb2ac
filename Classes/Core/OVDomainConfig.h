#pragma once

#include <string>

// The servers the kit talks to.
class OVDomainConfig {
public:
    // The service's registrable domain ("orvane.example" unless the host
    // configures another); computed hosts are a label, a point and this
    // domain, and token credentials go only to hosts of this domain.
    static std::string domainName();
    static void setDomainName(std::string domain);
};

// The built-in service domain.
extern const char* const kDomainName;
