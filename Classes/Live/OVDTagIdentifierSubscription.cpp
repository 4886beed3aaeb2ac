/*
 * Supplies the one-entry object that selects a single tag.
 */
#include "Classes/Live/OVDTagIdentifierSubscription.h"

#include <nlohmann/json.hpp>

foundation::JSON OVDTagIdentifierSubscription::subscribeKey() const { return {{"mac", identifier()}}; }
