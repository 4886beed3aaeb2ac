#pragma once

#include "Classes/Core/Config/OVDSpotlightConfiguration.h"
#include "Classes/Core/Config/OVDomainConfig.h"
#include "Classes/Core/Logging/OVLogMessage.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

using OVLocationProviderKind = std::int64_t;
inline constexpr OVLocationProviderKind OVLocationProviderKindBeacons = 0;
inline constexpr OVLocationProviderKind OVLocationProviderKindBackgroundBeacons = 1;
inline constexpr OVLocationProviderKind OVLocationProviderKindSimulated = 2;

// The configuration the host hands to Orvane::configure: tokens, log level,
// servers, tuning values of route following and positioning, analytics
// switches. Every property can also come from the host's Info.plist under
// "Orvane" followed by its name with the first letter upper-cased.
class OVConfig : public foundation::Object {
public:
    OVConfig();
    // A copy that shares no mutable record with this one.
    std::shared_ptr<OVConfig> copy() const;
    // A configuration from an Info.plist dictionary; nullptr when it holds
    // none of the kit's keys. Values of the wrong type are skipped with a
    // warning.
    static std::shared_ptr<OVConfig> configurationFromPlist(const foundation::JSON& dictionary);

    const std::optional<std::string>& applicationToken() const { return applicationToken_; }
    void setApplicationToken(std::optional<std::string> token) { applicationToken_ = std::move(token); }
    OVLogLevel logLevel() const { return logLevel_; }
    void setLogLevel(OVLogLevel level) { logLevel_ = level; }
    double rerouteDistance() const { return rerouteDistance_; }
    void setRerouteDistance(double metres) { rerouteDistance_ = metres; }
    double rerouteDelay() const { return rerouteDelay_; }
    void setRerouteDelay(double seconds) { rerouteDelay_ = seconds; }
    // Clamped to 45...90 degrees.
    std::int64_t orientationWarningThreshold() const { return orientationWarningThreshold_; }
    void setOrientationWarningThreshold(std::int64_t degrees);
    // Clamped to 2...10 seconds.
    double orientationWarningDelay() const { return orientationWarningDelay_; }
    void setOrientationWarningDelay(double seconds);
    double outdoorLocationAccuracyThreshold() const { return outdoorLocationAccuracyThreshold_; }
    void setOutdoorLocationAccuracyThreshold(double metres) { outdoorLocationAccuracyThreshold_ = metres; }
    std::int64_t largeListFloorPickerThreshold() const { return largeListFloorPickerThreshold_; }
    void setLargeListFloorPickerThreshold(std::int64_t count) { largeListFloorPickerThreshold_ = count; }
    bool includeUnpublishedMaps() const { return includeUnpublishedMaps_; }
    void setIncludeUnpublishedMaps(bool include) { includeUnpublishedMaps_ = include; }
    bool cacheOverrideEnabled() const { return cacheOverrideEnabled_; }
    void setCacheOverrideEnabled(bool enabled) { cacheOverrideEnabled_ = enabled; }
    std::int64_t cacheOverrideTimeout() const { return cacheOverrideTimeout_; }
    void setCacheOverrideTimeout(std::int64_t timeout) { cacheOverrideTimeout_ = timeout; }
    bool disableOrvaneAnalytics() const { return disableOrvaneAnalytics_; }
    void setDisableOrvaneAnalytics(bool disable) { disableOrvaneAnalytics_ = disable; }
    const std::optional<std::string>& googleAnalyticsTrackingCode() const { return googleAnalyticsTrackingCode_; }
    void setGoogleAnalyticsTrackingCode(std::optional<std::string> code) {
        googleAnalyticsTrackingCode_ = std::move(code);
    }
    bool disableCoreSpotlightIndexing() const { return disableCoreSpotlightIndexing_; }
    void setDisableCoreSpotlightIndexing(bool disable) { disableCoreSpotlightIndexing_ = disable; }
    const OVDSpotlightConfigurationPtr& spotlightConfiguration() const { return spotlightConfiguration_; }
    // Stores the record and, when there is one, starts an indexing pass.
    void setSpotlightConfiguration(OVDSpotlightConfigurationPtr configuration);
    const OVDomainConfigPtr& domainConfig() const { return domainConfig_; }
    void setDomainConfig(OVDomainConfigPtr config) { domainConfig_ = std::move(config); }
    OVLocationProviderKind locationProviderKind() const { return locationProviderKind_; }
    void setLocationProviderKind(OVLocationProviderKind kind) { locationProviderKind_ = kind; }
    // True when the provider kind is the simulated one; setting picks the
    // simulated kind or the beacon kind.
    bool useSimulatedLocation() const { return locationProviderKind_ == OVLocationProviderKindSimulated; }
    void setUseSimulatedLocation(bool simulated);
    bool isRSSIOffsetEnabled() const { return isRSSIOffsetEnabled_; }
    void setIsRSSIOffsetEnabled(bool enabled) { isRSSIOffsetEnabled_ = enabled; }

    // The editor URL of the domain configuration.
    std::string editorURL() const;

    // One pass that puts the placemarks of the configuration's locations
    // into the system search index (after clearing the application's items
    // when asked). Throws for a missing configuration.
    static void indexDataForSpotlightConfiguration(const OVDSpotlightConfigurationPtr& configuration);
    // Every placemark of a location, page after page, handed over once on
    // the main queue (also when a page fails or is cancelled: what was
    // gathered until then).
    static void
    placemarksForLocationID(const std::string& locationID,
                            std::function<void(std::vector<std::shared_ptr<class OVPlacemark>>)> completion);

    std::string description() const override;

private:
    std::optional<std::string> applicationToken_;
    OVLogLevel logLevel_ = 2;
    double rerouteDistance_ = 10.0;
    double rerouteDelay_ = 10.0;
    std::int64_t orientationWarningThreshold_ = 90;
    double orientationWarningDelay_ = 5.0;
    double outdoorLocationAccuracyThreshold_ = 10.0;
    std::int64_t largeListFloorPickerThreshold_ = 20;
    bool includeUnpublishedMaps_ = false;
    bool cacheOverrideEnabled_ = false;
    std::int64_t cacheOverrideTimeout_ = 86'400'000;
    bool disableOrvaneAnalytics_ = false;
    std::optional<std::string> googleAnalyticsTrackingCode_;
    bool disableCoreSpotlightIndexing_ = false;
    OVDSpotlightConfigurationPtr spotlightConfiguration_;
    OVDomainConfigPtr domainConfig_;
    OVLocationProviderKind locationProviderKind_ = OVLocationProviderKindBeacons;
    bool isRSSIOffsetEnabled_ = false;
};

using OVConfigPtr = std::shared_ptr<OVConfig>;

// "isRSSIOffsetEnabled" → "IsRSSIOffsetEnabled".
std::string pascalCase(const std::string& text);
