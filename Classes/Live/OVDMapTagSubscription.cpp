/*
 * Supplies the one-entry object that selects tags by map.
 */
#include "Classes/Live/OVDMapTagSubscription.h"

#include <nlohmann/json.hpp>

foundation::JSON OVDMapTagSubscription::subscribeKey() const { return {{"mapID", identifier()}}; }
