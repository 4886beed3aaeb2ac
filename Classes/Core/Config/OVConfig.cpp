/*
 * Holds the kit's settings, limits some of them as they are set, and builds a configuration from
 * an Info.plist dictionary. Plist loading is driven by a table from property names to setter
 * functions; the accepted plist keys are derived from that table, while the editor URL and the
 * domain region are handled apart. Each setter checks and converts its value, and a refused value
 * is logged and leaves the property as it was. Assigning a spotlight configuration also starts
 * indexing, so copying a configuration that has one does so again.
 */
#include "Classes/Core/Config/OVConfig.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/Format.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

using foundation::JSON;

// Raises only the first character and keeps the rest, so logLevel becomes LogLevel. The cast to
// unsigned char matters because toupper is undefined for negative values, which a plain char can
// hold.
std::string pascalCase(const std::string& text) {
    if (text.empty()) return text;
    std::string result = text;
    result[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[0])));
    return result;
}

OVConfig::OVConfig() : domainConfig_(std::make_shared<OVDomainConfig>()) {}

std::shared_ptr<OVConfig> OVConfig::copy() const {
    // The copy constructor shares the pointed-to records, so the domain and spotlight
    // configurations are then replaced by copies of their own; otherwise a change through one
    // configuration would show in the other.
    auto copied = std::make_shared<OVConfig>(*this);
    copied->domainConfig_ = domainConfig_ ? domainConfig_->copy() : nullptr;
    // Through the setter: a copy indexes again.
    copied->spotlightConfiguration_ = nullptr;
    copied->setSpotlightConfiguration(spotlightConfiguration_ ? spotlightConfiguration_->copy() : nullptr);
    return copied;
}

void OVConfig::setSpotlightConfiguration(OVDSpotlightConfigurationPtr configuration) {
    spotlightConfiguration_ = std::move(configuration);
    // Passing null clears the configuration without indexing anything.
    if (spotlightConfiguration_) indexDataForSpotlightConfiguration(spotlightConfiguration_);
}

void OVConfig::setOrientationWarningThreshold(std::int64_t degrees) {
    // Values outside the range are moved to the nearest limit, not refused: 30 becomes 45 and 120
    // becomes 90. The delay below works the same way, so 1 second becomes 2.
    orientationWarningThreshold_ = std::clamp<std::int64_t>(degrees, 45, 90);
}

void OVConfig::setOrientationWarningDelay(double seconds) { orientationWarningDelay_ = std::clamp(seconds, 2.0, 10.0); }

void OVConfig::setUseSimulatedLocation(bool simulated) {
    // Writes the same field as the provider kind setter, so whichever is called last wins; passing
    // false selects beacons even if another kind was set before.
    locationProviderKind_ = simulated ? OVLocationProviderKindSimulated : OVLocationProviderKindBeacons;
}

std::string OVConfig::editorURL() const { return domainConfig_ ? domainConfig_->editorURL() : std::string(); }

std::string OVConfig::description() const {
    return foundation::stringWithFormat("<OVConfig editorURL=%@ logLevel=%llu rerouteDistance=%g rerouteDelay=%g>",
                                        editorURL(), logLevel_, rerouteDistance_, rerouteDelay_);
}

// MARK: - Info.plist

namespace {

// A plist number or boolean, or a text that reads as a finite number (NaN
// and the infinities would slip past every clamp and limit).
std::optional<double> numberValue(const JSON& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_number()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        double number = 0;
        // The number must use up the whole text: "2.5" gives 2.5, while "12px" and " 5" fail here
        // and, matching none of the words below, end as nullopt. Parsing does not depend on the
        // locale, so the decimal sign is a point on every device.
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error == std::errc() && end == text.data() + text.size())
            return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
        if (text == "YES" || text == "true") return 1.0;
        if (text == "NO" || text == "false") return 0.0;
    }
    return std::nullopt;
}

using Setter = std::function<bool(OVConfig&, const JSON&)>;

// Wraps a member setter so that numbers, booleans and numeric texts can feed it, converted to the
// parameter type T. The result false means the value was refused and the setter was not called.
template <class T>
Setter numberSetter(void (OVConfig::*set)(T)) {
    return [set](OVConfig& config, const JSON& value) {
        auto number = numberValue(value);
        if (!number) return false;
        // For a boolean property, any number other than 0 counts as true, so 2 and "YES" both
        // switch it on.
        if constexpr (std::is_same_v<T, bool>) (config.*set)(*number != 0);
        else if constexpr (std::is_floating_point_v<T>) (config.*set)(*number);
        else {
            const double low = static_cast<double>(std::numeric_limits<T>::min());
            const double high = static_cast<double>(std::numeric_limits<T>::max());
            // The upper bound is strict because the largest 64-bit integer rounds up to 2^63 as a
            // double, and casting that back would be undefined. Fractions within the range are cut
            // off by the cast, so 60.9 is passed on as 60.
            if (!(*number >= low && *number < high)) return false;
            (config.*set)(static_cast<T>(*number));
        }
        return true;
    };
}

Setter stringSetter(void (OVConfig::*set)(std::optional<std::string>)) {
    return [set](OVConfig& config, const JSON& value) {
        // Numbers are not turned into text: a token written as the number 123 is refused, while
        // "123" is accepted.
        if (!value.is_string()) return false;
        (config.*set)(value.get<std::string>());
        return true;
    };
}

// The properties a plist can set, by their names.
const std::map<std::string, Setter>& plistProperties() {
    static const std::map<std::string, Setter> properties{
        {"applicationToken", stringSetter(&OVConfig::setApplicationToken)},
        {"logLevel", numberSetter(&OVConfig::setLogLevel)},
        {"rerouteDistance", numberSetter(&OVConfig::setRerouteDistance)},
        {"rerouteDelay", numberSetter(&OVConfig::setRerouteDelay)},
        {"orientationWarningThreshold", numberSetter(&OVConfig::setOrientationWarningThreshold)},
        {"orientationWarningDelay", numberSetter(&OVConfig::setOrientationWarningDelay)},
        {"outdoorLocationAccuracyThreshold", numberSetter(&OVConfig::setOutdoorLocationAccuracyThreshold)},
        {"largeListFloorPickerThreshold", numberSetter(&OVConfig::setLargeListFloorPickerThreshold)},
        {"includeUnpublishedMaps", numberSetter(&OVConfig::setIncludeUnpublishedMaps)},
        {"cacheOverrideEnabled", numberSetter(&OVConfig::setCacheOverrideEnabled)},
        {"cacheOverrideTimeout", numberSetter(&OVConfig::setCacheOverrideTimeout)},
        {"disableOrvaneAnalytics", numberSetter(&OVConfig::setDisableOrvaneAnalytics)},
        {"googleAnalyticsTrackingCode", stringSetter(&OVConfig::setGoogleAnalyticsTrackingCode)},
        {"disableCoreSpotlightIndexing", numberSetter(&OVConfig::setDisableCoreSpotlightIndexing)},
        {"locationProviderKind", numberSetter(&OVConfig::setLocationProviderKind)},
        {"useSimulatedLocation", numberSetter(&OVConfig::setUseSimulatedLocation)},
        {"isRSSIOffsetEnabled", numberSetter(&OVConfig::setIsRSSIOffsetEnabled)},
        // Record-typed properties that no plist value can represent.
        {"domainConfig", nullptr},
        {"spotlightConfiguration", nullptr},
    };
    return properties;
}

constexpr const char* kEditorURLKey = "OrvaneEditorURL";
constexpr const char* kDomainRegionKey = "OrvaneDomainRegion";

// Maps each plist key back to its property, for example OrvaneLogLevel to logLevel. It is built
// once from the property table, so a property added there gets its plist key without a change
// here.
const std::map<std::string, std::string>& plistKeys() {
    static const std::map<std::string, std::string> keys = [] {
        std::map<std::string, std::string> result;
        for (const auto& [property, setter] : plistProperties()) result["Orvane" + pascalCase(property)] = property;
        return result;
    }();
    return keys;
}

// Returns a configuration for any input: an unknown text or a value that is not a string is logged
// and leaves the new object's default region in place.
OVDomainConfigPtr domainConfigForRegion(const std::string& key, const JSON& value) {
    auto domain = std::make_shared<OVDomainConfig>();
    const std::string text = value.is_string() ? value.get<std::string>() : foundation::describeJSON(value);
    if (text == "OrvaneDomainUS") {
        domain->setDomainRegion(OVDomainRegionUS);
    } else if (text == "OrvaneDomainEU") {
        domain->setDomainRegion(OVDomainRegionEU);
    } else {
        OVLogWarn("Value in plist for '%@' was not either 'OrvaneDomainUS' or 'OrvaneDomainEU' but was instead '%@'. "
                  "Applying default region to config",
                  key, text);
    }
    return domain;
}

} // namespace

// Works in two passes. The first only looks for a known key, so a dictionary without one gives
// nullptr instead of a configuration full of defaults. The second applies the values; once one key
// is known, a configuration is returned even if its value is refused.
std::shared_ptr<OVConfig> OVConfig::configurationFromPlist(const JSON& dictionary) {
    if (!dictionary.is_object()) return nullptr;
    bool any = false;
    for (const auto& [key, value] : dictionary.items())
        any = any || key == kEditorURLKey || key == kDomainRegionKey || plistKeys().contains(key);
    if (!any) return nullptr;

    auto config = std::make_shared<OVConfig>();
    for (const auto& [key, value] : dictionary.items()) {
        if (key == kEditorURLKey) {
            // This and the region branch each install a new domain configuration, so when both
            // keys are present the one visited later replaces the other instead of merging with
            // it.
            auto domain = std::make_shared<OVDomainConfig>();
            if (value.is_string()) domain->resetWithEditorURL(value.get<std::string>());
            config->setDomainConfig(domain);
        } else if (key == kDomainRegionKey) {
            config->setDomainConfig(domainConfigForRegion(key, value));
        } else if (auto property = plistKeys().find(key); property != plistKeys().end()) {
            // The lookup cannot throw, since the names in plistKeys come from this same table. The
            // setter is empty for the record-typed properties, so their keys are recognised but
            // end in the warning below.
            const auto& setter = plistProperties().at(property->second);
            if (!setter || !setter(*config, value))
                OVLogWarn("Ignoring the Info.plist value of '%@': it does not fit the property %@", key,
                          property->second);
        }
    }
    return config;
}
