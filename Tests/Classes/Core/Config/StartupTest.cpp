/*
 * Checks how Orvane::configure turns a host's OVConfig into a running kit: a shared copy of the
 * configuration, a request manager with token middleware, log level and analytics. The fixture
 * points the kit's global state at a temporary directory and a recording analytics object, and
 * resets it around each test. Configuring may be repeated while the kit is idle but raises while
 * requests are running, so tests with traffic hold a reply behind a gate and open it at the end. A
 * change of domain on the shared configuration takes another path: it replaces the request manager
 * at once and cancels what was running.
 */
#include "Classes/Core/Config/OVAnalyticsSetup.h"
#include "Classes/Core/Config/OVDomainConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Logging/OVCampaignLogger.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Core/REST/OVTokenAuthMiddleware.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/RunLoop.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/LoopbackProxy.h"
#include "Tests/Support/TemporaryDirectory.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

using foundation::JSON;

namespace {

// Records what start-up asks of analytics.
class RecordingAnalytics : public OVAnalyticsSetup {
public:
    // Each override appends one line of text with its arguments, so a single vector comparison
    // checks calls, values and order together.
    void resetServices() override { calls.push_back("reset"); }
    void addGAServiceWithID(const std::string& id) override { calls.push_back("ga " + id); }
    void addKeenServiceWithWriteKey(const std::string& key) override { calls.push_back("keen " + key); }
    void setDomain(std::uint64_t domain) override { calls.push_back("domain " + std::to_string(domain)); }
    void setGlobal(std::uint64_t index, const std::optional<std::string>& value) override {
        // A missing value is recorded as "-", which keeps it apart from an empty string.
        calls.push_back("global " + std::to_string(index) + " " + value.value_or("-"));
    }
    void reportDeprecation(const std::string& operation) override { calls.push_back("deprecated " + operation); }
    std::vector<std::string> calls;
};

// Gives each test an unconfigured kit with its own container and host bundle folder. Everything
// set here is process-wide, so TearDown has to undo it for the tests that follow.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops whatever an earlier test configured before the paths and analytics are exchanged.
        Orvane::resetForTesting();
        foundation::Container::setRootPath(directory.file("container"));
        // The host bundle starts as an empty folder, with neither Info.plist nor start-up screen;
        // the test of assertConfigured relies on that.
        std::filesystem::create_directories(directory.file("host"));
        foundation::Bundle::setMainBundlePath(directory.file("host"));
        testsupport::useKitResources();
        OVAnalyticsSetup::install(analytics);
    }
    void TearDown() override {
        // Takes the recorder out first, so the reset below does not reach it through the installed
        // analytics.
        OVAnalyticsSetup::install(nullptr);
        Orvane::resetForTesting();
        foundation::Container::setRootPath("");
        foundation::Bundle::setMainBundlePath("");
    }
    // Builds the usual host configuration: a given editor host and an application token, with all
    // else at its defaults.
    OVConfigPtr configFor(const std::string& editorURL) {
        auto config = std::make_shared<OVConfig>();
        config->domainConfig()->resetWithEditorURL(editorURL);
        config->setApplicationToken("app-token");
        return config;
    }

    OVLog::Scope logFacility;              // configuring sets the log level
    OVResources::Library::Scope resources; // a missed image stays with its test
    // The container and bundle paths point in here. TearDown clears them before this member is
    // destroyed.
    testsupport::TemporaryDirectory directory;
    // Shared with the installed setup, so a test can read the calls after start-up has made them.
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
};

TEST_F(Startup, RerouteBounds) {
    struct Case {
        double distance, delay;
        const char* reason; // nullptr: accepted
    };
    // Both ranges include their ends: 5.0 and 30.0 pass for the distance, 5.0 and 15.0 for the
    // delay. In the last row both values are out of range and the distance is the one reported, so
    // it is checked first.
    const Case cases[] = {
        {5.0, 5.0, nullptr},
        {30.0, 15.0, nullptr},
        {4.9, 10, "rerouteDistance must be between 5.0 and 30.0"},
        {30.1, 10, "rerouteDistance must be between 5.0 and 30.0"},
        {10, 15.1, "rerouteDelay must be between 5 and 15"},
        {10, 4.9, "rerouteDelay must be between 5 and 15"},
        {0, 0, "rerouteDistance must be between 5.0 and 30.0"},
    };
    for (const auto& c : cases) {
        // An accepted row leaves a shared configuration behind, which would spoil the null check
        // of a refused row after it.
        Orvane::resetForTesting();
        auto config = std::make_shared<OVConfig>();
        config->setRerouteDistance(c.distance);
        config->setRerouteDelay(c.delay);
        try {
            Orvane::configure(config);
            // Reached only when start-up accepted the values, so a row that names a reason fails
            // here.
            EXPECT_EQ(c.reason, nullptr) << c.distance << " " << c.delay;
        } catch (const foundation::Exception& e) {
            // Stops before the reason is compared, since a null text cannot be compared with a
            // string.
            ASSERT_NE(c.reason, nullptr) << e.reason();
            EXPECT_EQ(e.name(), "Invalid Configuration");
            EXPECT_EQ(e.reason(), c.reason);
            EXPECT_EQ(Orvane::sharedConfig(), nullptr) << "nothing changes when start-up refuses";
        }
    }
    // No configuration at all is refused with the same distance message as the row of zeros.
    try {
        Orvane::configure(nullptr);
        FAIL();
    } catch (const foundation::Exception& e) {
        EXPECT_EQ(e.reason(), "rerouteDistance must be between 5.0 and 30.0");
    }
}

TEST_F(Startup, ConfigureSetsUpTheKit) {
    // The address has no trailing slash, while the manager's base URL below ends in one.
    auto config = configFor("http://127.0.0.1:9");
    config->setLogLevel(OVLogLevelDebug);
    Orvane::configure(config);
    auto shared = Orvane::sharedConfig();
    ASSERT_NE(shared, nullptr);
    EXPECT_NE(shared, config) << "a copy, not the host's object";
    // Changes made after start-up must not reach the kit, neither on the configuration itself nor
    // on its nested domain record. The shared copy therefore keeps the default distance of 10 and
    // stays off staging.
    config->setRerouteDistance(20);
    config->domainConfig()->setStaging(true);
    EXPECT_EQ(shared->rerouteDistance(), 10);
    EXPECT_FALSE(shared->domainConfig()->staging());

    EXPECT_EQ(OVLog::logLevel(), OVLogLevelDebug);
    auto manager = OVEditorRequestManager::manager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(*manager->baseURL(), "http://127.0.0.1:9/");
    auto tokens = manager->middlewareForIdentifier(OVTokenAuthMiddleware::kIdentifier);
    // One token middleware is installed, limited to paths under "api".
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(*tokens[0]->path(), std::optional<std::string>("api"));
    // Order counts here: services are reset before any is added, and the domain is set after the
    // kit's own tracker.
    EXPECT_EQ(analytics->calls,
              (std::vector<std::string>{"reset", "ga UA-ORVANE-1", "domain 0", "keen PolvarHinge", "global 6 SDK"}));
}

TEST_F(Startup, AnalyticsFollowTheRegionAndTheSwitches) {
    struct Case {
        OVDomainRegion region;
        bool staging;
        bool disabled;
        std::optional<std::string> trackingCode;
        std::vector<std::string> calls;
    };
    // The region picks the kit's tracker and the domain number: EU gives UA-ORVANE-2 and 1, US
    // gives UA-ORVANE-1 and 2. A host's tracking code adds a second "ga" call after the domain is
    // set. With analytics disabled only the reset is left, even though that row has a tracking
    // code.
    const Case cases[] = {
        {OVDomainRegionEU,
         true,
         false,
         std::nullopt,
         {"reset", "ga UA-ORVANE-2", "domain 1", "keen PolvarHinge", "global 6 SDK"}},
        {OVDomainRegionUS,
         true,
         false,
         "UA-HOST",
         {"reset", "ga UA-ORVANE-1", "domain 2", "ga UA-HOST", "keen PolvarHinge", "global 6 SDK"}},
        {OVDomainRegionDefault, false, true, "UA-HOST", {"reset"}},
    };
    for (const auto& c : cases) {
        // One recorder serves all rows, so the calls of the row before must go first.
        analytics->calls.clear();
        auto config = std::make_shared<OVConfig>();
        config->domainConfig()->setDomainRegion(c.region);
        config->domainConfig()->setStaging(c.staging);
        config->setDisableOrvaneAnalytics(c.disabled);
        config->setGoogleAnalyticsTrackingCode(c.trackingCode);
        // Called directly, so the rows need neither a full start-up nor a reset in between.
        Orvane::syncAnalyticsWithConfig(config);
        EXPECT_EQ(analytics->calls, c.calls);
    }
}

TEST_F(Startup, ConfiguringAgainWhileIdleOrBusy) {
    testsupport::TestHTTPServer server;
    auto gate = std::make_shared<testsupport::Gate>();
    // The reply waits for the gate, which keeps a request running for as long as the test needs
    // the kit busy.
    server.reply("GET", "/api/slow", testsupport::Reply{.body = "{}", .holdUntil = gate});

    // No request has been sent yet, so the second configuration below is allowed and takes effect
    // in full.
    Orvane::configure(configFor(server.baseURL()));
    auto first = OVEditorRequestManager::manager();
    auto idle = configFor(server.baseURL());
    idle->setRerouteDelay(7);
    Orvane::configure(idle);
    EXPECT_NE(OVEditorRequestManager::manager(), first) << "an idle kit is configured again";
    EXPECT_EQ(Orvane::sharedConfig()->rerouteDelay(), 7);

    auto manager = OVEditorRequestManager::manager();
    manager->sendRequest(manager->GET("api/slow", nullptr), nullptr);
    // Once the server has the request, the operation is certain to be under way when configure is
    // called.
    server.waitForRequests(1);
    auto busy = configFor(server.baseURL());
    busy->setRerouteDelay(12);
    try {
        Orvane::configure(busy);
        FAIL() << "configuring during traffic must raise";
    } catch (const foundation::Exception& e) {
        EXPECT_EQ(e.name(), "Orvane already configured");
        EXPECT_EQ(e.reason(), "You should only call [Orvane configure:] once in the lifetime of your application.");
    }
    // The refused call changes nothing: the delay stays 7 rather than 12, and the manager is the
    // same one.
    EXPECT_EQ(Orvane::sharedConfig()->rerouteDelay(), 7);
    EXPECT_EQ(OVEditorRequestManager::manager(), manager);
    gate->open();
    // The kit must be idle again before TearDown, while the server in this scope still exists.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return !manager->isPerformingOperations(); }));
}

// The token start-up installs goes only where a credential may: a
// configuration without TLS talks to its editor host in the clear, and those
// requests leave without the token; to a loopback service it still goes.
TEST_F(Startup, TheApplicationTokenNeverTravelsInTheClearToAnotherHost) {
    testsupport::TestHTTPServer server;
    server.reply("GET", "/api/v1/maps", testsupport::Reply{.body = "{}"});
    // Both rows use plain HTTP and the same token; only the host differs. The token is withheld
    // from the named host and sent to the loopback address.
    const struct {
        std::string domain;
        std::string editorURL;
        std::string host;
        bool carriesToken;
    } cases[] = {
        {"orvane.example", "http://edit.orvane.example", "edit.orvane.example", false},
        {"127.0.0.1", server.baseURL(), "127.0.0.1:" + std::to_string(server.port()), true},
    };
    // Brings the request for the outside host name to the local server, so nothing leaves the
    // machine. The Host header still carries the name that was asked for, which the check below
    // relies on.
    const testsupport::LoopbackProxy proxy(server.port());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editorURL);
        // Replaces the kit's domain name for one row and must be in place before configure runs.
        const OVDomainConfig::DomainName::Scope domain(std::make_shared<OVDomainConfig::DomainName>(c.domain));
        Orvane::configure(configFor(c.editorURL));
        const auto manager = OVEditorRequestManager::manager();
        bool done = false;
        // The callback writes to a local by reference, so the wait below also keeps that local
        // alive until it has run.
        manager->sendRequest(
            manager->GET("api/v1/maps", nullptr),
            [&](const OVResponseObject&, const net::URLResponsePtr&, const foundation::ErrorPtr& error) {
                EXPECT_EQ(error, nullptr);
                done = true;
            });
        // The next case configures again, which needs no request outstanding:
        // the operation ends a little after its completion has run.
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return done && !manager->isPerformingOperations(); }));
        // The server keeps the requests of both rows, and the newest belongs to this one.
        const auto request = server.requests().back();
        EXPECT_EQ(request.path, "/api/v1/maps");
        EXPECT_EQ(request.headers.at("Host"), c.host);
        EXPECT_EQ(request.headers.count("Authorization"), c.carriesToken ? 1u : 0u);
    }
}

TEST_F(Startup, ReconfiguringKeepsTheCampaignLog) {
    Orvane::configure(configFor("http://127.0.0.1:9"));
    // Taken before the second configuration, so the records are read through the same logger
    // throughout.
    auto logger = OVLog::loggersOfClass<OVCampaignLogger>().front();
    OVLOG_WITH(OVLogLevelInfo, OVCampaignLoggerDomain, nullptr, "Entered region");
    // Splits the two records: "Entered region" is archived, while "Triggering campaign" exists
    // only in memory when the kit is configured again.
    logger->archiveLogsToDisk();
    OVLOG_WITH(OVLogLevelInfo, OVCampaignLoggerDomain, nullptr, "Triggering campaign");
    Orvane::configure(configFor("http://127.0.0.1:9"));
    std::vector<std::string> texts;
    // The empty list filters by no region, so records from both sides of the archive can show up.
    for (const auto& record : logger->messagesForMajorMinors({})) texts.push_back(record->message());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Triggering campaign"), texts.end())
        << "records kept since the last archive survive the reload";
    // Exactly one, because an archive read back in on top of records still in memory would make it
    // two.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Entered region"), 1);
}

TEST_F(Startup, DomainChangeReplacesTheSharedClient) {
    Orvane::sharedConfigInvalidated(); // before configuration: nothing
    EXPECT_EQ(OVEditorRequestManager::manager(), nullptr);

    testsupport::TestHTTPServer server;
    auto gate = std::make_shared<testsupport::Gate>();
    server.reply("GET", "/api/slow", testsupport::Reply{.body = "{}", .holdUntil = gate});
    Orvane::configure(configFor(server.baseURL()));
    auto old = OVEditorRequestManager::manager();
    // Kept so the test can see the cancellation after its manager has been replaced.
    auto operation = old->sendRequest(old->GET("api/slow", nullptr), nullptr);
    server.waitForRequests(1);

    // Changing the region on the shared configuration is enough; nobody calls configure. Unlike
    // configure, this does not raise while a request is running but cancels it.
    Orvane::sharedConfig()->domainConfig()->setDomainRegion(OVDomainRegionEU);
    auto replaced = OVEditorRequestManager::manager();
    EXPECT_NE(replaced, old);
    EXPECT_TRUE(operation->isCancelled());
    // The new manager must be given the token middleware again, or its requests would go out
    // without the token.
    EXPECT_TRUE(replaced->hasMiddlewareForIdentifier(OVTokenAuthMiddleware::kIdentifier));
    EXPECT_EQ(*replaced->baseURL(), server.baseURL()) << "the editor host override stays";
    gate->open();

    auto hostCopy = configFor(server.baseURL());
    // Allowed because the running request was cancelled with the old manager and the new one has
    // sent nothing.
    Orvane::configure(hostCopy);
    auto current = OVEditorRequestManager::manager();
    // Start-up copied this record, so only changes to the kit's own copy replace the manager.
    hostCopy->domainConfig()->setDomainRegion(OVDomainRegionEU);
    EXPECT_EQ(OVEditorRequestManager::manager(), current) << "the host's own record reports to nobody";
}

TEST_F(Startup, AssertConfiguredFromInfoPlistOrStartupScreen) {
    EXPECT_THROW(Orvane::assertConfigured(), foundation::Exception) << "no keys and no start-up screen";

    // An empty folder of this name in the host bundle is enough to count as a start-up screen.
    std::filesystem::create_directories(directory.file("host/Main.storyboardc"));
    Orvane::assertConfigured();
    EXPECT_NE(Orvane::sharedConfig(), nullptr) << "a start-up screen configures with defaults";

    // Without the reset the configuration from the start-up screen would still be there, and the
    // keys would not be read.
    Orvane::resetForTesting();
    // A second host folder without a start-up screen, so only the Info.plist keys can configure
    // the kit.
    std::filesystem::create_directories(directory.file("plist-host"));
    ASSERT_TRUE(foundation::PropertyList::writeToFile({{"OrvaneLogLevel", 5}, {"OrvaneRerouteDelay", 6}},
                                                      directory.file("plist-host/Info.plist")));
    foundation::Bundle::setMainBundlePath(directory.file("plist-host"));
    Orvane::assertConfigured();
    EXPECT_EQ(Orvane::sharedConfig()->rerouteDelay(), 6);

    // The kit stays configured from the step above. This shows that a missing resource folder
    // raises even then.
    foundation::Bundle::setKitResourcesPath(directory.file("missing.bundle"));
    OVResources::didReceiveMemoryWarning(); // forget the image found before
    try {
        Orvane::assertConfigured();
        FAIL() << "a missing resource bundle must raise";
    } catch (const foundation::Exception& e) {
        EXPECT_EQ(e.name(), foundation::InternalInconsistencyException);
        // The folder by its name here, and where it was looked for.
        EXPECT_NE(e.reason().find("\"OrvaneResources.bundle\", was not found"), std::string::npos) << e.reason();
        EXPECT_NE(e.reason().find("Looked in:\n  " + directory.file("missing.bundle")), std::string::npos)
            << e.reason();
    }
}

} // namespace
