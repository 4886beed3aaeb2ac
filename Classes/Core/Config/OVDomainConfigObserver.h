#pragma once

#include "Platform/Foundation/Installable.h"

class OVDomainConfig;

// Hears of every change of an OVDomainConfig record that moves its computed
// editor host or its scheme (a region or host change, a reset; a plain
// setter or an outside host that only sets the override is not reported).
// The records know nothing of who holds them: Orvane::configure installs
// the observer that replaces the shared REST client when the changed record
// is the shared configuration's.
class OVDomainConfigObserver {
public:
    // The process-wide slot of the installed observer (empty until the kit
    // is configured). Tests install their own with Slot::Scope.
    using Slot = foundation::InstallableSlot<OVDomainConfigObserver>;

    virtual ~OVDomainConfigObserver() = default;

    // Called synchronously on the thread that changed `config`.
    virtual void domainConfigDidChange(const OVDomainConfig& config) = 0;
};
