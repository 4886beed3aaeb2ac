#pragma once

#include "Platform/Foundation/Data.h"

#include <map>
#include <optional>
#include <string>

// The advertisement data of one discovery: the advertised local name, the
// manufacturer-specific data (company identifier in its first two bytes,
// little-endian) and the service data by service UUID. Absent entries are
// nullopt or empty.
struct OVBTAdvertisementData {
    std::optional<std::string> localName;
    std::optional<foundation::Data> manufacturerData;
    std::map<std::string, foundation::Data> serviceData;
};
