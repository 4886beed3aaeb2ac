#pragma once

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Helpers/OVVersion.h"
#include "Platform/Foundation/Installable.h"

#include <memory>
#include <string>

// The analytics accounts and endpoints of the kit itself: its Google
// Analytics property ids (EU and other regions), where measurement-protocol
// batches go, the collector of each analytics domain, and the placeholder
// project, keys and write keys that let the collector service queue events
// before it has exchanged them for a real access token. None of these is a
// secret. Installed for the process (these defaults until a host sets its
// own with Orvane::setAnalyticsSettings()); a test sets its own with
// OVAnalyticsSettings::Scope.
struct OVAnalyticsSettings : foundation::Installable<OVAnalyticsSettings> {
    std::string propertyID = "UA-ORVANE-1";
    std::string propertyIDEU = "UA-ORVANE-2";
    std::string keenPlaceholderWriteKey = "PolvarHinge";
    std::string measurementProtocolURL = "https://www.google-analytics.com/batch";
    // Collector base URLs (production, EU, staging): no path, no trailing
    // slash, in the service's domain so that the token exchange carries the
    // application token.
    std::string collectorURL = "https://analytics.orvane.example";
    std::string collectorURLEU = "https://analytics-eu.orvane.example";
    std::string collectorURLStaging = "https://staging-analytics.orvane.example";
    std::string keenProjectID = "plinthOracle";
    std::string keenReadKey = "TamarWingLid";
    // Installed as the write key while a location has no stored token.
    std::string keenSessionWriteKey = "fernLock";
};

// The kit's entry point. At launch the host calls OVKitServices::install()
// (Classes/Kit: it installs the services that higher libraries provide to
// the core, such as analytics and placemark badges) and then configure()
// once; every component reads its settings through sharedConfig().
class Orvane {
    struct SharedConfigTag;

public:
    // The kit's version text.
    static constexpr const char* kVersion = kOrvaneVersion;

    // The process-wide slot of the shared configuration (empty before
    // configure()). Tests start unconfigured with SharedConfig::Scope.
    using SharedConfig = foundation::InstallableSlot<OVConfig, SharedConfigTag>;

    // Checks the configuration, sets up analytics through the installed
    // OVAnalyticsSetup (which OVKitServices::install() provides; without one
    // it logs a warning naming that call), the log level and the campaign
    // log, creates the shared REST client with the token middleware for
    // "api" and the configuration's cache override, keeps a copy as the
    // shared configuration and installs the OVDomainConfigObserver that
    // calls sharedConfigInvalidated() when that copy's domain record changes. Throws "Invalid Configuration" for
    // reroute values out of range and "Orvane already configured" when
    // configured again while requests run; nothing changes when it throws.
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

    // A copy of the installed analytics settings.
    static OVAnalyticsSettings analyticsSettings();
    // Installs a copy of `settings`.
    static void setAnalyticsSettings(OVAnalyticsSettings settings);

    // Forgets the shared configuration and the shared REST client, as before
    // the first configure() (for tests that start the kit several times; a
    // test that needs only the configuration slot uses SharedConfig::Scope).
    static void resetForTesting();
};
