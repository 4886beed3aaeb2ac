/*
 * Guards one engine configuration record with a mutex, covering copying it out, editing it in
 * place and replacing it whole.
 */
#include "Classes/Location/OVBeaconEngineConfiguration.h"

OVBeaconEngineConfiguration::OVBeaconEngineConfiguration() { LKDefaultConfig(&config_); }

OVBeaconEngineConfiguration::OVBeaconEngineConfiguration(const LKConfig& config) : config_(config) {}

LKConfig OVBeaconEngineConfiguration::current() const {
    foundation::MutexLock lock(mutex_);
    return config_;
}

// Use this for partial changes: current() followed by replace() takes the lock twice and can
// overwrite an edit made in between.
void OVBeaconEngineConfiguration::edit(const std::function<void(LKConfig&)>& change) {
    foundation::MutexLock lock(mutex_);
    change(config_);
}

void OVBeaconEngineConfiguration::replace(const LKConfig& config) {
    foundation::MutexLock lock(mutex_);
    config_ = config;
}
