#pragma once

#include <compare>
#include <string_view>

// The order of the building list: the building of maps without a group
// ("No Associated Building") first, then the buildings that have a key but
// no name (their names begin with "Unnamed Building"), then every other
// name; within each kind, alphabetically ignoring case. Both texts are the
// kit's translations, as OVMap::formattedGroupName writes them. A strict
// weak order: equal names are equivalent, so it sorts.
std::weak_ordering specialCaseCompare(std::string_view name, std::string_view other);
