#pragma once

#include "controls/Views/OVDBottomSheet/OVDBottomSheetDelegate.h"

#include <functional>
#include <memory>

// Fans the events of one sheet out to any number of listeners.
class OVDBottomSheetMediator : public OVDBottomSheetDelegate {
public:
    virtual void addBottomSheetDelegate(const OVDBottomSheetDelegatePtr& delegate) = 0;
    virtual void removeBottomSheetDelegate(const OVDBottomSheetDelegatePtr& delegate) = 0;
    // Calls `selector` on the main thread for every listener, waiting for
    // each; the selector answers whether the listener implements it.
    virtual void executeSelector(const std::function<bool(OVDBottomSheetDelegate&)>& /*selector*/) {}
};

using OVDBottomSheetMediatorPtr = std::shared_ptr<OVDBottomSheetMediator>;
