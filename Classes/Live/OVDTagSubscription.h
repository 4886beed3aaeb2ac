#pragma once

#include "Platform/Foundation/JSON.h"

#include <memory>
#include <string>

// A choice of asset tags to stream: its subscribe key, a one-entry object,
// is merged with the location into the "subscribe" and "unsubscribe"
// messages of the tag stream. Adopters are foundation::Object subclasses
// whose equality is identity.
class OVDTagSubscription {
public:
    virtual ~OVDTagSubscription() = default;

    virtual const std::string& identifier() const = 0;
    virtual void setIdentifier(std::string identifier) = 0;
    // The entries this subscription adds to its subscribe and unsubscribe items.
    virtual foundation::JSON subscribeKey() const = 0;

protected:
    OVDTagSubscription() = default;
    OVDTagSubscription(const OVDTagSubscription&) = default;
    OVDTagSubscription& operator=(const OVDTagSubscription&) = default;
};

using OVDTagSubscriptionPtr = std::shared_ptr<OVDTagSubscription>;
