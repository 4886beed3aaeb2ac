#pragma once

#include "Classes/Analytics/Base/OVDAnalyticsEvent.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Index of a global value (values are strings). Index 4 is not used.
using OVDAnalyticsGlobal = std::uint64_t;
inline constexpr OVDAnalyticsGlobal OVDAnalyticsGlobalOrgID = 0;
inline constexpr OVDAnalyticsGlobal OVDAnalyticsGlobalOrgName = 1;
inline constexpr OVDAnalyticsGlobal OVDAnalyticsGlobalLocationID = 2;
inline constexpr OVDAnalyticsGlobal OVDAnalyticsGlobalLocationName = 3;
inline constexpr OVDAnalyticsGlobal OVDAnalyticsGlobalVertical = 5;
inline constexpr OVDAnalyticsGlobal OVDAnalyticsGlobalAppType = 6;

// Values of global OVDAnalyticsGlobalAppType: a white-label host (an SDK
// host's value, kOVDAnalyticsAppTypeSDK, is in OVAnalyticsSetup.h).
inline constexpr const char* kOVDAnalyticsAppTypeWhitelabel = "Whitelabel";

using OVDAnalyticsDomain = std::uint64_t;
inline constexpr OVDAnalyticsDomain OVDAnalyticsDomainProduction = 0;
inline constexpr OVDAnalyticsDomain OVDAnalyticsDomainEU = 1;
inline constexpr OVDAnalyticsDomain OVDAnalyticsDomainStaging = 2;

// A destination of usage events, registered with OVDAnalyticsManager, which
// calls it on the main thread.
class OVDAnalyticsService {
public:
    virtual ~OVDAnalyticsService() = default;

    // Names the service instance; OVDAnalyticsManager::remove() matches by it.
    virtual std::string identifier() const = 0;
    // One global value has been set, or cleared (nullopt).
    virtual void setGlobal(OVDAnalyticsGlobal index, const std::optional<std::string>& value) = 0;
    // Sends or queues one event.
    virtual void track(const OVDAnalyticsEventPtr& event) = 0;
    virtual void setDomain(OVDAnalyticsDomain domain) = 0;
};

using OVDAnalyticsServicePtr = std::shared_ptr<OVDAnalyticsService>;
