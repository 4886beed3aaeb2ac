/*
 * Relays compass headings from a platform location manager to one weakly held delegate, from
 * create() until destruction.
 */
#include "Classes/Location/OVCompassProvider.h"

#include "Platform/Foundation/MainThread.h"

OVCompassProvider::OVCompassProvider() : manager_(std::make_shared<location::LocationManager>()) {}

std::shared_ptr<OVCompassProvider> OVCompassProvider::create() {
    foundation::assertMainThread();
    std::shared_ptr<OVCompassProvider> provider(new OVCompassProvider());
    // Done here and not in the constructor, because a weak reference to the provider needs its
    // shared_ptr to exist. Setting it before the start lets the first heading arrive.
    provider->manager_->setDelegate(provider->weakSelf<OVCompassProvider>());
    provider->manager_->startUpdatingHeading();
    return provider;
}

OVCompassProvider::~OVCompassProvider() {
    manager_->setDelegate({});
    manager_->stopUpdatingHeading();
}

bool OVCompassProvider::headingAvailable() { return location::LocationManager::headingAvailable(); }

void OVCompassProvider::locationManagerDidUpdateHeading(location::LocationManager& /*manager*/,
                                                        const location::HeadingPtr& heading) {
    foundation::assertMainThread();
    // The locked pointer keeps the delegate alive during the call.
    if (const auto delegate = this->delegate()) delegate->compassProvider(*this, heading);
}
