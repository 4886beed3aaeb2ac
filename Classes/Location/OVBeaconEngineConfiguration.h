#pragma once

#include "EmbeddedLibs/DuzadoveZev/LKConfig.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Mutex.h"

#include <functional>

// The engine configuration that every beacon location provider copies into
// its own context at each cycle, so an edit takes effect at the next cycle
// of every provider. Engine defaults until edited.
//
// The record is never handed out: a reader gets a copy, an editor changes it
// under the lock. Any thread. The process-wide one is installed (a fresh one
// with the defaults until another is); a test isolates its edits with
// OVBeaconEngineConfiguration::Scope.
class OVBeaconEngineConfiguration : public foundation::Installable<OVBeaconEngineConfiguration> {
public:
    // shared(): the installed configuration (from Installable).

    // The engine defaults (LKDefaultConfig).
    OVBeaconEngineConfiguration();
    explicit OVBeaconEngineConfiguration(const LKConfig& config);

    // A copy of the record as it is now.
    LKConfig current() const;
    // Runs `change` on the record under the lock; readers see all of it or
    // none. `change` must not call back into this configuration.
    void edit(const std::function<void(LKConfig&)>& change);
    // Replaces the whole record.
    void replace(const LKConfig& config);

private:
    mutable foundation::Mutex mutex_;
    LKConfig config_ GUARDED_BY(mutex_);
};
