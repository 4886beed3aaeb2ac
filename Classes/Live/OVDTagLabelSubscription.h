#pragma once

#include "Classes/Live/OVDTagSubscriptionImpl.h"

// Streams the tags that carry one label; the identifier is the label's.
// Subscribe key {"labelID": identifier}.
class OVDTagLabelSubscription : public OVDTagSubscriptionImpl {
public:
    using OVDTagSubscriptionImpl::OVDTagSubscriptionImpl;
    static std::shared_ptr<OVDTagLabelSubscription> subscriptionWithIdentifier(std::string identifier) {
        return OVDTagSubscriptionImpl::subscriptionWithIdentifier<OVDTagLabelSubscription>(std::move(identifier));
    }
    foundation::JSON subscribeKey() const override;
};
