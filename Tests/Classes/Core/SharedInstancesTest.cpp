/*
 * Checks that the core's process-wide objects sit in replaceable slots. A Scope installs an
 * instance, the accessors read whatever is installed at that moment, and the end of the Scope
 * brings back the one before. The tests after the first change state inside a block and check
 * afterwards that nothing has leaked out, so that one test cannot disturb the next in the same
 * process.
 */
#include "Classes/Core/Config/OVDomainConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Helpers/OperationQueueOrvane.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Logging/OVLogger.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Tests/Support/InstallableExpectations.h"

#include <gtest/gtest.h>

namespace {

TEST(CoreSharedInstances, AccessorsReadTheInstalledInstance) {
    testsupport::expectReadsTheInstalled<OVLogger>([] { return OVLogger::shared(); });
    testsupport::expectReadsTheInstalled<OVBackgroundQueueHolder>([] { return OVBackgroundQueueHolder::shared(); });
    testsupport::expectReadsTheInstalled<OVResources::Library>([] { return OVResources::Library::shared(); });
    testsupport::expectReadsTheInstalled<OVDomainConfig::DomainName>(
        [] { return OVDomainConfig::DomainName::shared(); });

    // Without an argument this Scope installs a holder of its own, whereas the request manager's
    // Scope below starts from null. OVBackgroundQueue() must look up the holder when called, as a
    // queue kept from earlier would differ.
    OVBackgroundQueueHolder::Scope queue;
    EXPECT_EQ(OVBackgroundQueue(), queue->queue);
}

TEST(CoreSharedInstances, TheServiceDomainIsInstalled) {
    EXPECT_EQ(OVDomainConfig::domainName(), kDomainName);
    {
        OVDomainConfig::DomainName::Scope domain(std::make_shared<OVDomainConfig::DomainName>("example.test"));
        EXPECT_EQ(OVDomainConfig::domainName(), "example.test");
        // The empty name leads to kDomainName, not back to the name the Scope was given. Changes
        // made through the setter also end with the Scope.
        OVDomainConfig::setDomainName("");
        EXPECT_EQ(OVDomainConfig::domainName(), kDomainName) << "an empty name restores the built-in one";
        OVDomainConfig::setDomainName("other.test");
        EXPECT_EQ(OVDomainConfig::domainName(), "other.test");
    }
    EXPECT_EQ(OVDomainConfig::domainName(), kDomainName) << "the scope put the one before back";
}

TEST(CoreSharedInstances, TheAnalyticsSettingsAreInstalled) {
    // Comparing with a default-constructed object keeps the test valid when the built-in values
    // change.
    const OVAnalyticsSettings defaults;
    EXPECT_EQ(Orvane::analyticsSettings().collectorURL, defaults.collectorURL);
    {
        auto loopback = std::make_shared<OVAnalyticsSettings>();
        loopback->collectorURL = "http://127.0.0.1:9";
        OVAnalyticsSettings::Scope scope(loopback);
        EXPECT_EQ(Orvane::analyticsSettings().collectorURL, "http://127.0.0.1:9");
        // This is a copy, so editing it has no effect until it is set. Starting from the current
        // settings keeps the loopback collectorURL, which a fresh object would reset to the
        // default.
        auto changed = Orvane::analyticsSettings();
        changed.propertyID = "UA-TEST-1";
        Orvane::setAnalyticsSettings(changed);
        EXPECT_EQ(Orvane::analyticsSettings().propertyID, "UA-TEST-1");
        EXPECT_EQ(Orvane::analyticsSettings().collectorURL, "http://127.0.0.1:9");
    }
    EXPECT_EQ(Orvane::analyticsSettings().collectorURL, defaults.collectorURL) << "the scope put the one before back";
    EXPECT_EQ(Orvane::analyticsSettings().propertyID, defaults.propertyID);
}

TEST(CoreSharedInstances, TheSharedRESTClientIsAnInstallableSlot) {
    // May be null: the test only asks for the same value back at the end.
    const auto before = OVEditorRequestManager::manager();
    {
        OVEditorRequestManager::Scope none;
        EXPECT_EQ(OVEditorRequestManager::manager(), nullptr) << "a Scope starts from none";
        const auto client = OVEditorRequestManager::create("http://127.0.0.1:9/");
        OVEditorRequestManager::setManager(client);
        EXPECT_EQ(OVEditorRequestManager::manager(), client);
        {
            // Both clients have the same URL, so only the pointer tells them apart.
            OVEditorRequestManager::Scope inner(OVEditorRequestManager::create("http://127.0.0.1:9/"));
            EXPECT_EQ(OVEditorRequestManager::manager(), inner.instance());
        }
        EXPECT_EQ(OVEditorRequestManager::manager(), client);
    }
    EXPECT_EQ(OVEditorRequestManager::manager(), before);
}

TEST(CoreSharedInstances, ALogScopeKeepsItsLoggersAndLevelsToItself) {
    const auto loggers = OVLog::loggers();
    const auto level = OVLog::logLevel();
    {
        OVLog::Scope log;
        EXPECT_EQ(OVLog::loggers().size(), 2u) << "the console and campaign loggers";
        EXPECT_EQ(OVLog::logLevel(), OVLogLevelOff);
        OVLog::setLoggers({});
        OVLog::setLogLevel(OVLogLevelVerbose);
        // A level set for one domain overrides the general one: Verbose applies elsewhere, Error
        // to "Scoped".
        OVLog::setLogLevel(OVLogLevelError, "Scoped");
        EXPECT_EQ(OVLog::logLevelForDomain(std::string("Scoped")), OVLogLevelError);
        // Verbose lets this message through, so it gets as far as the empty logger list and must
        // do no harm there.
        OVLogInfo("to nobody");
    }
    EXPECT_EQ(OVLog::loggers(), loggers);
    EXPECT_EQ(OVLog::logLevel(), level);
    // The domain's own level went with the scope, so the lookup falls back to the general level.
    EXPECT_EQ(OVLog::logLevelForDomain(std::string("Scoped")), level);
}

} // namespace
