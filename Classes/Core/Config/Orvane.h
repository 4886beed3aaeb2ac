#pragma once

#include "Classes/Core/Config/OVConfig.h"

#include <memory>
#include <string>

// The analytics accounts of the kit itself: its Google Analytics property
// ids (EU and other regions) and the placeholder write key that the Keen
// service exchanges for a real one.
struct OVAnalyticsSettings {
    std::string propertyID = "UA-ORVANE-1";
    std::string propertyIDEU = "UA-ORVANE-2";
    std::string keenPlaceholderWriteKey = "PolvarHinge";
};

// The kit's entry point. The host calls configure() once at launch; every
// component reads its settings through sharedConfig().
class Orvane {
public:
    // The kit's version text.
    static constexpr const char* kVersion = "5.8.0";

    // Checks the configuration, sets up analytics, the log level and the
    // campaign log, creates the shared REST client with the token middleware
    // for "api" and keeps a copy as the shared configuration. Throws
    // "Invalid Configuration" for reroute values out of range and
    // "Orvane already configured" when configured again while requests run;
    // nothing changes when it throws.
    static void configure(const std::shared_ptr<const OVConfig>& config);
    // The shared configuration, or nullptr before configure().
    static OVConfigPtr sharedConfig();
    // Configures from the host's Info.plist (or with defaults when the host
    // declares a start-up screen) unless configured, then checks that the
    // resource bundle is present.
    static void assertConfigured();
    static void syncAnalyticsWithConfig(const std::shared_ptr<const OVConfig>& config);
    // Cancels every request and replaces the shared REST client for the
    // shared configuration's editor URL.
    static void sharedConfigInvalidated();

    static OVAnalyticsSettings analyticsSettings();
    static void setAnalyticsSettings(OVAnalyticsSettings settings);

    // Forgets the shared configuration and client, as before the first
    // configure() (for tests that start the kit several times).
    static void resetForTesting();
};
