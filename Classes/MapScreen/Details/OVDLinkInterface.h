#pragma once

#include "Platform/Network/URL.h"

#include <optional>
#include <string>

// A link a placemark's details offer: a title to show and where it leads.
class OVDLinkInterface {
public:
    virtual ~OVDLinkInterface() = default;

    virtual std::optional<std::string> title() const = 0;
    virtual std::optional<net::URL> URL() const = 0;
};
