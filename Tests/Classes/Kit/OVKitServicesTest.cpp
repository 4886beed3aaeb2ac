/*
 * Checks how OVKitServices::install() fills the service slots: linking alone fills none of those
 * looked at, a second call changes nothing, and a service the host put in first stays. Other tests
 * follow the effects further, into placemark search records, the kit's log and the analytics
 * manager at Orvane::configure(). The KitServices fixture holds Scope members that give each test
 * empty slots and put the former contents back afterwards, so install() can be called freely. A
 * silent service shows whether the manager's list was reset, and a capturing logger counts the
 * warnings.
 */
#include "Classes/Kit/OVKitServices.h"
#include "Classes/Analytics/Base/OVDAnalyticsSubjectReader.h"
#include "Classes/Analytics/GoogleAnalytics/OVAnalyticsOAILog.h"
#include "Classes/Analytics/OVAnalyticsCoreBridge.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Core/Config/OVAnalyticsSetup.h"
#include "Classes/Core/Config/OVDomainConfigObserver.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Logging/OVLoggerProtocol.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/Model/OVPlacemarkImageProvider.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Classes/Diagnostics/OVDebugMenuPresenter.h"
#include "Classes/Directions/OVDirectionsSearchScreen.h"
#include "Classes/Kit/OVAnalyticsSubjectReaderBridge.h"
#include "Classes/Kit/OVSVGLogBridge.h"
#include "Classes/Kit/OVSocketIOLogBridge.h"
#include "Classes/MapScreen/Screen/OVBottomSheetManagerPresenter.h"
#include "Classes/MapScreen/Screen/OVSearchViewControllerDirectionsBridge.h"
#include "Classes/MapView/OVMapViewSheetPresenter.h"
#include "EmbeddedLibs/OAI/OAILog.h"
#include "EmbeddedLibs/Socket.IO/SIOLog.h"
#include "EmbeddedLibs/svgreader/SVGLog.h"
#include "Platform/Foundation/Container.h"
#include "Platform/SearchIndex/SearchableItemAttributeSet.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryDirectory.h"
#include "controls/Helpers/OVDPlacemarkImageGenerator.h"
#include "controls/Helpers/OVDPlacemarkImageGeneratorCoreBridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace {

// An analytics setup of the host's own.
class HostAnalytics : public OVAnalyticsSetup {
public:
    // The bodies are empty because the test that installs this object only compares pointers: it
    // asks whether the slot still holds it.
    void resetServices() override {}
    void addGAServiceWithID(const std::string&) override {}
    void addKeenServiceWithWriteKey(const std::string&) override {}
    void setDomain(std::uint64_t) override {}
    void setGlobal(std::uint64_t, const std::optional<std::string>&) override {}
    void reportDeprecation(const std::string&) override {}
};

// A service the test registers with the shared analytics manager.
class SilentService : public foundation::Object, public OVDAnalyticsService {
public:
    // The test finds this service by pointer, not by identifier. Its other methods do nothing, so
    // it can sit in the manager as a mere marker.
    std::string identifier() const override { return "kit-test"; }
    void setGlobal(OVDAnalyticsGlobal, const std::optional<std::string>&) override {}
    void track(const OVDAnalyticsEventPtr&) override {}
    void setDomain(OVDAnalyticsDomain) override {}
};

// The only logger while it lives; keeps the warnings.
class WarningCapture {
public:
    // saved_ and logger_ are both initialised before this body runs, so the former loggers are
    // already kept and the new one exists when the list is replaced.
    WarningCapture() : saved_(OVLog::loggers()) { OVLog::setLoggers({logger_}); }
    ~WarningCapture() { OVLog::setLoggers(saved_); }
    // A copy would put saved_ back a second time when destroyed, and could undo loggers set in the
    // meantime.
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    // The warnings so far that contain `text` (waits for the queued records).
    std::size_t countContaining(const std::string& text) const {
        // The result is dropped; the call is made for its wait. It has to come before the lock,
        // because logMessage() needs the same mutex to deliver the queued records.
        OVLog::loggers();
        std::lock_guard lock(logger_->mutex);
        return std::count_if(logger_->warnings.begin(), logger_->warnings.end(),
                             [&](const std::string& warning) { return warning.find(text) != std::string::npos; });
    }

private:
    struct Logger : foundation::Object, OVLoggerProtocol {
        void logMessage(const OVLogMessagePtr& message) override {
            // Keeps exactly the warning level: errors are left out as well as lesser records.
            if (message->level() != OVLogLevelWarn) return;
            std::lock_guard lock(mutex);
            warnings.push_back(message->message());
        }
        // Asks for the most detailed level and leaves the choice of records to logMessage().
        OVLogLevel logLevel() const override { return OVLogLevelVerbose; }
        void setLogLevel(OVLogLevel) override {}
        std::shared_ptr<OVLogFormatter> formatter() const override { return nullptr; }
        void setFormatter(std::shared_ptr<OVLogFormatter>) override {}

        // Guards: warnings.
        std::mutex mutex;
        std::vector<std::string> warnings;
    };

    std::vector<OVLoggerPtr> saved_;
    std::shared_ptr<Logger> logger_ = std::make_shared<Logger>();
};

// This program links every library that provides a service: linking them
// must install nothing (no static initialiser does the wiring behind the
// host's back). No test here leaves a service installed.
TEST(KitWiring, LinkingTheLibrariesInstallsNothing) {
    // A plain TEST, not one on the fixture below: its scopes would empty the slots first, and
    // these checks would then pass whatever linking had installed.
    EXPECT_EQ(OVAnalyticsSetup::installed(), nullptr);
    EXPECT_EQ(OVPlacemarkImageProvider::installed(), nullptr);
    EXPECT_EQ(OVMapViewSheetPresenter::installed(), nullptr);
    EXPECT_EQ(OVDirectionsSearchScreen::shared(), nullptr);
}

// Each test starts with empty service slots and an unconfigured kit, and
// leaves them as it found them.
class KitServices : public ::testing::Test {
protected:
    KitServices() { testsupport::useKitResources(); }
    ~KitServices() override {
        // This body runs before the members are destroyed, so savedClient still exists. The log
        // level is set to off outright, not put back to a remembered value.
        OVEditorRequestManager::setManager(savedClient);
        OVLog::setLogLevel(OVLogLevelOff);
    }

    // Declared before containerRoot, which takes its path from it. Members go in reverse order, so
    // the container scope ends before the directory does.
    testsupport::TemporaryDirectory directory;
    foundation::Container::Scope containerRoot{std::make_shared<foundation::Container>(directory.file("container"))};
    // Whatever install() fills needs a scope among these members; a service put in a slot without
    // one would outlive the test and be found by the next.
    OVAnalyticsSetup::Slot::Scope analyticsSlot;
    OVPlacemarkImageProvider::Slot::Scope badgeSlot;
    OVDAnalyticsSubjectReader::Slot::Scope readerSlot;
    OVMapViewSheetPresenter::Slot::Scope sheetSlot;
    OVMapViewDebugMenuPresenter::Slot::Scope debugMenuSlot;
    OVDirectionsSearchScreen::Scope searchScreenSlot;
    OAILog::Scope measurementProtocolLog;
    SIOLog::Scope socketIOLog;
    SVGLog::Scope svgLog;
    Orvane::SharedConfig::Scope unconfigured;
    OVDomainConfigObserver::Slot::Scope domainObserver;
    std::shared_ptr<OVEditorRequestManager> savedClient = OVEditorRequestManager::manager();
};

// dynamic_pointer_cast gives null for an empty slot as well as for an object of another class, so
// each EXPECT_NE checks both that something is installed and that it is the kit's own. The
// pointers are kept for the second call.
TEST_F(KitServices, InstallWiresEveryServiceOnce) {
    ASSERT_EQ(OVAnalyticsSetup::installed(), nullptr);
    ASSERT_EQ(OVPlacemarkImageProvider::installed(), nullptr);

    OVKitServices::install();
    const auto analytics = OVAnalyticsSetup::installed();
    const auto badges = OVPlacemarkImageProvider::installed();
    EXPECT_NE(std::dynamic_pointer_cast<OVAnalyticsCoreBridge>(analytics), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<OVDPlacemarkImageGeneratorCoreBridge>(badges), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<OVAnalyticsSubjectReaderBridge>(OVDAnalyticsSubjectReader::Slot::shared()),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<OVAnalyticsOAILog>(OAILog::shared()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<OVSocketIOLogBridge>(SIOLog::shared()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<OVSVGLogBridge>(SVGLog::shared()), nullptr);
    const auto sheets = OVMapViewSheetPresenter::installed();
    EXPECT_NE(std::dynamic_pointer_cast<OVBottomSheetManagerPresenter>(sheets), nullptr);
    const auto searchScreen = OVDirectionsSearchScreen::shared();
    EXPECT_NE(std::dynamic_pointer_cast<OVSearchViewControllerDirectionsBridge>(searchScreen), nullptr);
    const auto debugMenu = OVMapViewDebugMenuPresenter::installed();
    EXPECT_NE(std::dynamic_pointer_cast<OVDebugMenuPresenter>(debugMenu), nullptr);

    // Identity is compared this time, not type: a second call that put in new objects of the same
    // classes would pass the casts above but fail here.
    OVKitServices::install();
    EXPECT_EQ(OVAnalyticsSetup::installed(), analytics) << "a second call changes nothing";
    EXPECT_EQ(OVPlacemarkImageProvider::installed(), badges);
    EXPECT_EQ(OVMapViewSheetPresenter::installed(), sheets);
    EXPECT_EQ(OVDirectionsSearchScreen::shared(), searchScreen);
    EXPECT_EQ(OVMapViewDebugMenuPresenter::installed(), debugMenu);

    // The core's placemark search records now carry the generator's badges.
    auto cafe = std::make_shared<OVPlacemark>();
    cafe->setType("cafe");
    const auto thumbnail = cafe->attributeSet()->thumbnailData();
    // Two empty images would compare equal, so the check for content has to come before the
    // comparison with the generator's output.
    ASSERT_FALSE(thumbnail.empty());
    EXPECT_EQ(thumbnail, OVDPlacemarkImageGenerator::imageDataForPlacemark(*cafe, std::nullopt, 64));
}

// The SVG reader's notes on what it passes over in a plan are for whoever
// draws plans: they reach the kit's log at DEBUG, not the console.
TEST_F(KitServices, TheSVGReadersNotesAreDebugRecords) {
    // Installed before the capture begins, so nothing logged during installation can upset the
    // count of exactly one message.
    OVKitServices::install();
    testsupport::LogCapture log;
    SVGLog::log("Skipped attribute type of style: the floor-plan reader does not use it.");
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->level(), OVLogLevelDebug);
    EXPECT_EQ(messages[0]->domain(), std::optional<std::string>(OVDefaultLoggerDomain));
    EXPECT_EQ(messages[0]->message(), "Skipped attribute type of style: the floor-plan reader does not use it.");
}

TEST_F(KitServices, InstallKeepsAServiceTheHostInstalled) {
    const auto host = std::make_shared<HostAnalytics>();
    // The host goes first. install() must then decide slot by slot: it leaves this one alone and
    // still fills the badge slot.
    OVAnalyticsSetup::install(host);
    OVKitServices::install();
    EXPECT_EQ(OVAnalyticsSetup::installed(), host);
    EXPECT_NE(std::dynamic_pointer_cast<OVDPlacemarkImageGeneratorCoreBridge>(OVPlacemarkImageProvider::installed()),
              nullptr)
        << "the empty slot is filled";
}

// Runs the same start-up twice, with and without install(), and expects opposite results from the
// manager, which is shared by both rounds.
TEST_F(KitServices, ConfigureReachesTheAnalyticsManagerOnlyWhenInstalled) {
    const auto manager = OVDAnalyticsManager::sharedManager();
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "installed" : "not installed");
        // These scopes are nested in the fixture's and last one round, so the setup installed and
        // the configuration made in the first round are gone in the second.
        const OVAnalyticsSetup::Slot::Scope noAnalytics;
        const Orvane::SharedConfig::Scope notConfigured;
        // The first round leaves the manager with the EU domain and an SDK app type. Without this
        // reset the second round would find them and fail, although nothing had reached the
        // manager.
        manager->setDomain(OVDAnalyticsDomainProduction);
        manager->setGlobal(OVDAnalyticsGlobalAppType, std::nullopt);
        const auto service = std::make_shared<SilentService>();
        manager->add(service);
        if (installed) OVKitServices::install();

        // Begins after install() and just before configure(), so that the count covers the
        // warnings of configure() alone.
        const WarningCapture warnings;
        auto config = std::make_shared<OVConfig>();
        // EU differs from the Production domain set above, so finding EU afterwards shows that the
        // configuration got through.
        config->domainConfig()->setDomainRegion(OVDomainRegionEU);
        Orvane::configure(config);

        // begin() and end() come from separate calls, so this needs services() to return a
        // reference to one list; the same holds for globals() below.
        const bool registered =
            std::find(manager->services().begin(), manager->services().end(), service) != manager->services().end();
        const auto appType = manager->globals().find(OVDAnalyticsGlobalAppType);
        if (installed) {
            EXPECT_FALSE(registered) << "start-up resets the manager's services";
            EXPECT_EQ(manager->domain(), OVDAnalyticsDomainEU);
            ASSERT_NE(appType, manager->globals().end());
            EXPECT_EQ(appType->second, kOVDAnalyticsAppTypeSDK);
        } else {
            EXPECT_TRUE(registered);
            EXPECT_EQ(manager->domain(), OVDAnalyticsDomainProduction);
            EXPECT_EQ(appType, manager->globals().end());
        }
        // The second round expects exactly one warning naming the call that was left out, not
        // merely some warning.
        EXPECT_EQ(warnings.countContaining("OVKitServices::install()"), installed ? 0u : 1u);
        // Matters in the round without install(), where the service is still registered and would
        // stay in the shared manager for later tests.
        manager->remove(service);
    }
}

} // namespace
