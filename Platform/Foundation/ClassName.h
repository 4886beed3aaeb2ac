#pragma once

#include <string>
#include <typeinfo>

namespace foundation {

// The class name of `type` without its namespaces ("OVBeaconLocationProvider"),
// as logs and diagnostics show it.
std::string bareClassName(const std::type_info& type);

} // namespace foundation
