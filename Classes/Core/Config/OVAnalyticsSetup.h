#pragma once

#include "Platform/Foundation/Installable.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// What start-up and the resources ask of the analytics subsystem. The
// analytics library builds on the core, so the core declares what it needs
// here and the analytics library implements it (OVAnalyticsCoreBridge).
// OVKitServices::install() (Classes/Kit), the one wiring call a host makes
// before Orvane::configure, installs that implementation; until something
// is installed the calls go nowhere, and Orvane::configure warns.
class OVAnalyticsSetup {
public:
    // The process-wide slot of the installed setup (empty until installed).
    // Tests install their own with Slot::Scope.
    using Slot = foundation::InstallableSlot<OVAnalyticsSetup>;

    virtual ~OVAnalyticsSetup() = default;

    virtual void resetServices() = 0;
    virtual void addGAServiceWithID(const std::string& propertyID) = 0;
    virtual void addKeenServiceWithWriteKey(const std::string& writeKey) = 0;
    virtual void setDomain(std::uint64_t domain) = 0;
    virtual void setGlobal(std::uint64_t index, const std::optional<std::string>& value) = 0;
    // The legacy usage report of an outdated call.
    virtual void reportDeprecation(const std::string& operation) = 0;

    // The installed setup, or nullptr.
    static std::shared_ptr<OVAnalyticsSetup> installed() { return Slot::shared(); }
    // Installs `setup` (nullptr: none).
    static void install(std::shared_ptr<OVAnalyticsSetup> setup) { Slot::install(std::move(setup)); }
};

// The application type that start-up sets as global 6.
extern const char* const kOVDAnalyticsAppTypeSDK; // "SDK"
inline constexpr std::uint64_t OVDAnalyticsGlobalAppTypeIndex = 6;
