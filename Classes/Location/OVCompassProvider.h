#pragma once

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Location/Heading.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Location/LocationManagerDelegate.h"

#include <memory>

class OVCompassProvider;

// Receiver of a compass provider's headings.
class OVCompassProviderDelegate {
public:
    virtual ~OVCompassProviderDelegate() = default;
    // compassProvider:didUpdateHeading:
    virtual void compassProvider(OVCompassProvider& provider, const location::HeadingPtr& heading) = 0;
};

// The heading source of a location manager: a platform location manager
// that runs compass heading updates from the provider's creation until its
// destruction and passes every heading to one delegate. Main thread only.
class OVCompassProvider : public foundation::Object, public location::LocationManagerDelegate {
public:
    // Creates its platform manager, becomes its delegate and starts heading
    // updates (no heading filter, no device orientation).
    static std::shared_ptr<OVCompassProvider> create();
    // Clears the platform manager's delegate and stops heading updates.
    ~OVCompassProvider() override;

    // Whether the device can deliver headings.
    static bool headingAvailable();

    // The platform manager's latest heading; nullptr before the first.
    location::HeadingPtr heading() const { return manager_->heading(); }

    std::shared_ptr<OVCompassProviderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<OVCompassProviderDelegate> delegate) {
        foundation::assertMainThread();
        delegate_ = std::move(delegate);
    }

    // Platform callback: hands the heading to the delegate.
    void locationManagerDidUpdateHeading(location::LocationManager& manager,
                                         const location::HeadingPtr& heading) override;

    OVCompassProvider(const OVCompassProvider&) = delete;
    OVCompassProvider& operator=(const OVCompassProvider&) = delete;

private:
    OVCompassProvider();

    location::LocationManagerPtr manager_;
    std::weak_ptr<OVCompassProviderDelegate> delegate_;
};

using OVCompassProviderPtr = std::shared_ptr<OVCompassProvider>;
