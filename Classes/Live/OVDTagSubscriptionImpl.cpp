/*
 * Both the printed text and the hash are taken from the virtual subscribeKey(), so a subclass that
 * overrides the key changes the two together, and setIdentifier() changes this class's hash.
 */
#include "Classes/Live/OVDTagSubscriptionImpl.h"

#include "Platform/Foundation/ClassName.h"
#include "Platform/Foundation/Format.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <typeinfo>

foundation::JSON OVDTagSubscriptionImpl::subscribeKey() const { return {{"__invalid__", identifier_}}; }

std::string OVDTagSubscriptionImpl::description() const {
    return foundation::stringWithFormat("<%@: %p> subscriptionKey: %@", foundation::bareClassName(typeid(*this)),
                                        static_cast<const void*>(this), subscribeKey().dump());
}

std::size_t OVDTagSubscriptionImpl::hash() const { return std::hash<std::string>{}(subscribeKey().dump()); }
