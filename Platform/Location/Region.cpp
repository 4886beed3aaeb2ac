/*
 * Defines region equality and a hash consistent with it.
 */
#include "Platform/Location/Region.h"

#include <functional>
#include <typeinfo>

namespace location {

bool Region::isEqual(const foundation::Object& other) const {
    // Requires the exact same dynamic type, which also makes the static_cast below valid.
    if (typeid(other) != typeid(*this)) return false;
    const auto& region = static_cast<const Region&>(other);
    return identifier_ == region.identifier_ && notifyOnEntry_ == region.notifyOnEntry_ &&
           notifyOnExit_ == region.notifyOnExit_;
}

// Regions differing only in notify flags share a hash yet compare unequal.
std::size_t Region::hash() const { return std::hash<std::string>{}(identifier_); }

} // namespace location
