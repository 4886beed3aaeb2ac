#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/SearchIndex/SearchableIndex.h"
#include "Tests/Support/TemporaryDirectory.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using foundation::JSON;
using foundation::RunLoop;
using testsupport::Reply;

namespace {

JSON placemark(const std::string& id, std::optional<std::string> map, const std::string& name) {
    JSON object = {{"id", id}, {"name", name}, {"type", "cafe"}, {"x", 10}, {"y", 20}};
    if (map) object["map"] = *map;
    return object;
}

class SpotlightIndexing : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::Container::setRootPath(container.path());
        manager = OVEditorRequestManager::create(server.baseURL());
        OVEditorRequestManager::setManager(manager);
    }
    void TearDown() override { foundation::Container::setRootPath(""); }
    std::size_t indexed() { return searchindex::SearchableIndex::defaultSearchableIndex()->itemCount(); }

    testsupport::TemporaryDirectory container;
    testsupport::TestHTTPServer server;
    OVEditorRequestManagerPtr manager;
    // The REST client the fixture installs; the one before comes back after.
    OVEditorRequestManager::Scope client;
};

TEST_F(SpotlightIndexing, IndexesEveryPageOfEveryLocation) {
    server.reply(
        "GET", "/api/locations/L1/placemarks",
        Reply{.body = JSON{{"results", {placemark("p1", "m1", "Blue Cafe"), placemark("p2", std::nullopt, "Lost")}},
                           {"next", server.baseURL() + "api/locations/L1/placemarks?page=2"}}
                          .dump()});
    server.on("GET", "/api/locations/L1/placemarks", [&](const testsupport::RecordedRequest& request) {
        if (request.query == "page=2")
            return Reply{.body = JSON{{"results", {placemark("p3", "m2", "Green Bakery")}}}.dump()};
        return Reply{.body =
                         JSON{{"results", {placemark("p1", "m1", "Blue Cafe"), placemark("p2", std::nullopt, "Lost")}},
                              {"next", server.baseURL() + "api/locations/L1/placemarks?page=2"}}
                             .dump()};
    });
    server.reply("GET", "/api/locations/L2/placemarks", Reply{.status = 404, .body = R"({"detail": "gone"})"});

    OVConfig config;
    config.setSpotlightConfiguration(
        OVDSpotlightConfiguration::spotlightConfigurationWithLocationIDs({"L1", "L2"}, true));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return indexed() == 2; }));
    auto found = searchindex::SearchableIndex::defaultSearchableIndex()->search("bakery");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(server.requestCount(), 3u);

    EXPECT_THROW(OVConfig::indexDataForSpotlightConfiguration(nullptr), foundation::Exception);
    config.setSpotlightConfiguration(nullptr); // does nothing
}

TEST_F(SpotlightIndexing, ACancelledFetchStillFinishesThePass) {
    auto gate = std::make_shared<testsupport::Gate>();
    server.reply("GET", "/api/locations/Slow/placemarks", Reply{.body = R"({"results": []})", .holdUntil = gate});
    server.reply("GET", "/api/locations/Fast/placemarks",
                 Reply{.body = JSON{{"results", {placemark("p9", "m1", "Quiet Library")}}}.dump()});
    OVConfig::indexDataForSpotlightConfiguration(
        OVDSpotlightConfiguration::spotlightConfigurationWithLocationIDs({"Slow", "Fast"}, false));
    server.waitForRequests(2);
    // Only the held fetch is left running.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return manager->operationQueue()->operationCount() == 1; }));
    manager->cancelAllOperations();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return indexed() == 1; }))
        << "the pass indexes what it has once the cancelled fetch reports";
    gate->open();
}

TEST(SpotlightConfigurationRecord, CopyAndDescription) {
    auto record = OVDSpotlightConfiguration::spotlightConfigurationWithLocationIDs({"a", "b"}, true);
    auto copy = record->copy();
    copy->setLocationIDs({"c"});
    EXPECT_EQ(record->locationIDs(), (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(record->description().find("deleteIndexedData: YES"), std::string::npos);
}

} // namespace
