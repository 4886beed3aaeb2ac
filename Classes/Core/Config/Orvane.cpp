/*
 * Brings the kit up from a configuration: checks it, sets up analytics and logging, creates the
 * shared REST client and then publishes a copy of the configuration as the shared one. Code that
 * needs the kit calls assertConfigured, which configures from the Info.plist or with defaults
 * where it can and throws otherwise. A later change to the shared configuration's domain record
 * reaches an observer, which has the running requests cancelled and a new client built. Client and
 * configuration are process-wide state, so configure has to come before code that reads them.
 */
#include "Classes/Core/Config/Orvane.h"

#include "Classes/Core/Config/OVAnalyticsSetup.h"
#include "Classes/Core/Config/OVDomainConfigObserver.h"
#include "Classes/Core/Logging/OVCampaignLogger.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVTokenAuthMiddleware.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Exception.h"

#include <filesystem>
#include <mutex>

namespace {

// The kit cannot draw without its resource bundle: say which folder is
// missing, everywhere it was looked for, and how to give it.
foundation::Exception missingResourcesException() {
    std::string places;
    for (const auto& path : foundation::Bundle::kitResourcesSearchPaths()) places += "\n  " + path;
    return foundation::Exception(
        foundation::InternalInconsistencyException,
        "The kit's resource bundle, the folder \"OrvaneResources.bundle\", was not found. Install the kit "
        "(cmake --install puts it in <prefix>/share/orvane), copy the folder beside the program, or give its "
        "path in the environment variable ORVANE_RESOURCES_PATH or with "
        "foundation::Bundle::setKitResourcesPath(). Looked in:" +
            places);
}

void installSharedClient(const OVConfig& config) {
    // The editor address is given at creation, so a change of address means a new client, not an
    // update of the old one. Both the first configuration and a later domain change come through
    // here.
    auto manager = OVEditorRequestManager::create(config.editorURL(), false);
    manager->setCacheOverrideEnabled(config.cacheOverrideEnabled());
    OVEditorRequestManager::setManager(manager);
    // The token middleware is added only when none with its identifier is present, so that a
    // client does not carry it twice.
    if (!manager->hasMiddlewareForIdentifier(OVTokenAuthMiddleware::kIdentifier))
        manager->addMiddleware(OVTokenAuthMiddleware::tokenAuthMiddlewareWithToken(config.applicationToken(), "api"));
}

void validate(const OVConfig* config) {
    // A null configuration counts as distance 0, which fails the range check and throws, so the
    // pointer is not null from the delay check on. Both ends of the range are allowed: 5.0 and
    // 30.0 pass, 4.9 throws.
    const double distance = config ? config->rerouteDistance() : 0;
    if (distance < 5.0 || distance > 30.0)
        throw foundation::Exception("Invalid Configuration", "rerouteDistance must be between 5.0 and 30.0");
    const double delay = config->rerouteDelay();
    if (delay < 5.0 || delay > 15.0)
        throw foundation::Exception("Invalid Configuration", "rerouteDelay must be between 5 and 15");
}

// The name of a start-up screen the host's bundle declares (a top-level
// "*.storyboardc" entry), if any.
std::optional<std::string> startupScreenName() {
    std::error_code error;
    // With the error code passed in, a bundle folder that cannot be opened gives an empty range,
    // and so no name, instead of an exception. Subfolders are not searched, and the directory
    // order is unspecified, so with several screens any one of them may be named.
    for (const auto& entry : std::filesystem::directory_iterator(foundation::Bundle::main()->bundlePath(), error)) {
        if (entry.path().extension() == ".storyboardc") return entry.path().stem().string();
    }
    return std::nullopt;
}

// Replaces the shared REST client when the domain record of the shared
// configuration changes; changes of other records go unheard.
class SharedConfigDomainObserver : public OVDomainConfigObserver {
public:
    void domainConfigDidChange(const OVDomainConfig& config) override {
        auto shared = Orvane::sharedConfig();
        // Records are compared by address, not by content. Since configure stores a copy, a change
        // to the domain record of the host's own OVConfig does not match; it has to be made on the
        // record that sharedConfig() holds.
        if (shared && shared->domainConfig().get() == &config) Orvane::sharedConfigInvalidated();
    }
};

} // namespace

OVAnalyticsSettings Orvane::analyticsSettings() { return *OVAnalyticsSettings::shared(); }

void Orvane::setAnalyticsSettings(OVAnalyticsSettings settings) {
    OVAnalyticsSettings::install(std::make_shared<OVAnalyticsSettings>(std::move(settings)));
}

OVConfigPtr Orvane::sharedConfig() { return SharedConfig::shared(); }

void Orvane::configure(const std::shared_ptr<const OVConfig>& config) {
    OVLOG_WITH(OVLogLevelInfo, std::nullopt, nullptr, "Device %@. Version %@", foundation::Device::current()->model(),
               kVersion);
    if (sharedConfig()) {
        OVLogWarn("Attempting to configure Orvane after it has already been configured. While we will re-configure "
                  "this is _highly_ discouraged as it can lead to crashes or other unexpected and unintended "
                  "behavior. Configuring Orvane more than once is considered not supported.");
        // A second configuration goes ahead with a warning while the client is idle. With requests
        // running it throws here, before anything is replaced, so the earlier setup stays in
        // force.
        auto manager = OVEditorRequestManager::manager();
        if (manager && manager->isPerformingOperations()) {
            OVLogError("There are outstanding network requests. Reconfiguring Orvane while there are outstanding "
                       "network requests is unsupported and will lead to crashes.");
            throw foundation::Exception("Orvane already configured",
                                        "You should only call [Orvane configure:] once in the lifetime of your "
                                        "application.");
        }
    }
    // Validation comes before the first change of state, so a rejected configuration leaves
    // analytics, log level and client as they were.
    validate(config.get());

    syncAnalyticsWithConfig(config);
    OVLog::setLogLevel(config->logLevel());
    if (!OVAnalyticsSetup::installed())
        OVLogWarn("Orvane is configured without its services: no analytics setup is installed, so the kit sends no "
                  "analytics. Call OVKitServices::install() before Orvane::configure; it installs the kit's "
                  "services (analytics, placemark badges).");
    if (auto loggers = OVLog::loggersOfClass<OVCampaignLogger>(); !loggers.empty()) loggers.front()->loadLogsFromDisk();
    OVLOG_WITH(OVLogLevelInfo, OVCampaignLoggerDomain, nullptr, "Application did launch");
    installSharedClient(*config);
    // The copy cuts the tie to the caller's object: setters called on that object after configure
    // do not reach the kit.
    SharedConfig::install(config->copy());
    // The observer goes in last, when there is a shared configuration for it to compare records
    // with.
    OVDomainConfigObserver::Slot::install(std::make_shared<SharedConfigDomainObserver>());
}

void Orvane::syncAnalyticsWithConfig(const std::shared_ptr<const OVConfig>& config) {
    auto analytics = OVAnalyticsSetup::installed();
    if (!config || !analytics) return;
    // The reset comes first so that a second configuration starts afresh instead of adding to the
    // services of the first. With analytics disabled, the reset is all that happens.
    analytics->resetServices();
    if (config->disableOrvaneAnalytics()) return;
    const auto settings = analyticsSettings();
    const auto& domain = config->domainConfig();
    // The EU region wins over staging: an EU staging record gets the EU property and domain 1.
    // Elsewhere staging gives domain 2, and anything else 0, including a configuration without a
    // domain record.
    if (domain && domain->domainRegion() == OVDomainRegionEU) {
        analytics->addGAServiceWithID(settings.propertyIDEU);
        analytics->setDomain(1);
    } else {
        analytics->addGAServiceWithID(settings.propertyID);
        analytics->setDomain(domain && domain->staging() ? 2 : 0);
    }
    // The host's own tracking code is added beside the kit's property and does not replace it.
    if (const auto& code = config->googleAnalyticsTrackingCode()) analytics->addGAServiceWithID(*code);
    analytics->addKeenServiceWithWriteKey(settings.keenPlaceholderWriteKey);
    analytics->setGlobal(OVDAnalyticsGlobalAppTypeIndex, std::string(kOVDAnalyticsAppTypeSDK));
}

void Orvane::assertConfigured() {
    if (!sharedConfig()) {
        // The plist is tried first, so its keys win over the defaults used for a start-up screen.
        // Values from it pass through configure like the host's own, so a reroute distance of 40
        // there still throws.
        if (auto config = OVConfig::configurationFromPlist(foundation::Bundle::main()->infoDictionary())) {
            OVLogInfo("Orvane Configured from main bundle info.plist");
            configure(config);
        } else if (auto screen = startupScreenName()) {
            OVLogWarn("\n --- \nOrvane asserted configuration but was not configured. The initial screen of the "
                      "storyboard \"%@\" is or contains the ready-made map screen, which needs the kit before your "
                      "launch code runs.\n --- \nA default configuration is used. Most configuration values can be "
                      "given as Info.plist keys (\"Orvane\" followed by the property name).\n --- \nDo not set a map "
                      "view's map key while its screen loads: the requests then outstanding make "
                      "+[Orvane configure:] raise.",
                      *screen);
            configure(std::make_shared<OVConfig>());
        } else {
            throw foundation::Exception(foundation::InternalInconsistencyException,
                                        "Orvane was not configured. Call Orvane::configure() with an OVConfig "
                                        "before making a map view, a map screen or a location data manager, or "
                                        "give the configuration as keys of the Info.plist beside the program "
                                        "(\"Orvane\" followed by the property name).");
        }
    }
    // The check runs on each call, also when the kit was configured long before. One icon stands
    // for the whole bundle: if it cannot be loaded, the resources count as missing.
    if (!OVResources::imageNamed("PlacemarkIcon")) throw missingResourcesException();
}

void Orvane::resetForTesting() {
    // The domain observer stays installed, but it finds no shared configuration afterwards and
    // ignores changes. Log level and analytics also keep their state between tests.
    OVEditorRequestManager::setManager(nullptr);
    SharedConfig::install(nullptr);
}

void Orvane::sharedConfigInvalidated() {
    auto config = sharedConfig();
    if (!config) return;
    // Requests of the old client are cancelled before it is replaced, since they were made for the
    // previous editor address. A missing client is no obstacle; a new one is installed either way.
    if (auto manager = OVEditorRequestManager::manager()) manager->cancelAllOperations();
    installSharedClient(*config);
}
