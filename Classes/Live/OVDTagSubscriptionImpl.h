#pragma once

#include "Classes/Live/OVDTagSubscription.h"
#include "Platform/Foundation/Object.h"

#include <cstddef>
#include <memory>
#include <string>

// The base of the kit's subscriptions; its own subscribe key,
// {"__invalid__": identifier}, names nothing the tag service knows.
// Subclasses override subscribeKey() only. A subscription equals only itself.
class OVDTagSubscriptionImpl : public foundation::Object, public OVDTagSubscription {
public:
    explicit OVDTagSubscriptionImpl(std::string identifier) : identifier_(std::move(identifier)) {}

    // A new subscription of class T.
    template <class T = OVDTagSubscriptionImpl>
    static std::shared_ptr<T> subscriptionWithIdentifier(std::string identifier) {
        return std::make_shared<T>(std::move(identifier));
    }

    const std::string& identifier() const override { return identifier_; }
    void setIdentifier(std::string identifier) override { identifier_ = std::move(identifier); }
    foundation::JSON subscribeKey() const override;

    // "<Class: 0x…> subscriptionKey: {…}"
    std::string description() const override;
    // The hash of the subscribe key's text.
    std::size_t hash() const override;

private:
    std::string identifier_;
};
