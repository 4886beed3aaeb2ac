#pragma once

#include "Classes/Location/OVLocationManagerDelegate.h"
#include "Platform/Foundation/Object.h"

#include <functional>

// A throw-away delegate that answers one query: the first location that has
// not expired, or the first error that is not marked for debugging, goes to
// `completion`, which is then dropped. Main thread.
class OVLocationManagerDelegateImpl : public foundation::Object, public OVLocationManagerDelegate {
public:
    using Completion = std::function<void(const OVLocationPtr& location, const foundation::ErrorPtr& error)>;

    const Completion& completion() const { return completion_; }
    void setCompletion(Completion completion) { completion_ = std::move(completion); }

    bool locationManager(OVLocationManager& manager, const OVLocationPtr& location) override;
    bool locationManager(OVLocationManager& manager, const foundation::ErrorPtr& error) override;
    using OVLocationManagerDelegate::locationManager;

private:
    Completion completion_;
};
