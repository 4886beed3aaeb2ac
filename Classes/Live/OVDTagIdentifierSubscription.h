#pragma once

#include "Classes/Live/OVDTagSubscriptionImpl.h"

// Streams one tag; the identifier is the MAC address of its tag.
// Subscribe key {"mac": identifier}.
class OVDTagIdentifierSubscription : public OVDTagSubscriptionImpl {
public:
    using OVDTagSubscriptionImpl::OVDTagSubscriptionImpl;
    static std::shared_ptr<OVDTagIdentifierSubscription> subscriptionWithIdentifier(std::string identifier) {
        return OVDTagSubscriptionImpl::subscriptionWithIdentifier<OVDTagIdentifierSubscription>(std::move(identifier));
    }
    foundation::JSON subscribeKey() const override;
};
