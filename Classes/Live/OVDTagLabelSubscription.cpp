/*
 * Supplies the one-entry object that selects tags by label.
 */
#include "Classes/Live/OVDTagLabelSubscription.h"

#include <nlohmann/json.hpp>

foundation::JSON OVDTagLabelSubscription::subscribeKey() const { return {{"labelID", identifier()}}; }
