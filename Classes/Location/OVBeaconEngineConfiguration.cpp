#include "Classes/Location/OVBeaconEngineConfiguration.h"

OVBeaconEngineConfiguration::OVBeaconEngineConfiguration() { LKDefaultConfig(&config_); }

OVBeaconEngineConfiguration::OVBeaconEngineConfiguration(const LKConfig& config) : config_(config) {}

LKConfig OVBeaconEngineConfiguration::current() const {
    std::lock_guard lock(mutex_);
    return config_;
}

void OVBeaconEngineConfiguration::edit(const std::function<void(LKConfig&)>& change) {
    std::lock_guard lock(mutex_);
    change(config_);
}

void OVBeaconEngineConfiguration::replace(const LKConfig& config) {
    std::lock_guard lock(mutex_);
    config_ = config;
}
