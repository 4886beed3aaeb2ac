#pragma once

#include "Classes/Live/OVDTagSubscriptionImpl.h"

// Streams the tags on one map; the identifier is the map's.
// Subscribe key {"mapID": identifier}.
class OVDMapTagSubscription : public OVDTagSubscriptionImpl {
public:
    using OVDTagSubscriptionImpl::OVDTagSubscriptionImpl;
    static std::shared_ptr<OVDMapTagSubscription> subscriptionWithIdentifier(std::string identifier) {
        return OVDTagSubscriptionImpl::subscriptionWithIdentifier<OVDMapTagSubscription>(std::move(identifier));
    }
    foundation::JSON subscribeKey() const override;
};
