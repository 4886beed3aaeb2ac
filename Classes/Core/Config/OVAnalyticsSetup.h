#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// What start-up and the resources ask of the analytics subsystem. The
// analytics library builds on the core, so it installs its side here when
// it is linked; without it the calls go nowhere.
class OVAnalyticsSetup {
public:
    virtual ~OVAnalyticsSetup() = default;

    virtual void resetServices() = 0;
    virtual void addGAServiceWithID(const std::string& propertyID) = 0;
    virtual void addKeenServiceWithWriteKey(const std::string& writeKey) = 0;
    virtual void setDomain(std::uint64_t domain) = 0;
    virtual void setGlobal(std::uint64_t index, const std::optional<std::string>& value) = 0;
    // The legacy usage report of an outdated call.
    virtual void reportDeprecation(const std::string& operation) = 0;

    static std::shared_ptr<OVAnalyticsSetup> installed();
    static void install(std::shared_ptr<OVAnalyticsSetup> setup);
};

// The application type that start-up sets as global 6.
extern const char* const kOVDAnalyticsAppTypeSDK; // "SDK"
inline constexpr std::uint64_t OVDAnalyticsGlobalAppTypeIndex = 6;
