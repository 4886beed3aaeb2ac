/*
 * Runs the indexing pass of OVConfig against a local test server and checks what reaches the
 * default search index. Each pass fetches the placemark pages of its locations, follows their
 * "next" links and then indexes what it has read. The work goes on in the background, so the tests
 * start a pass, turn the main run loop until the item count fits, and then check requests and log
 * lines. Failed, cancelled, looping and oversized fetches are all covered, and in each case the
 * pass must still finish with the placemarks it could read.
 */
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/SearchIndex/SearchableIndex.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>

using foundation::JSON;
using foundation::RunLoop;
using testsupport::Reply;

namespace {

// The "map" key is left out entirely when no map is given, rather than set to null. That is how
// the tests make a placemark the pass must skip.
JSON placemark(const std::string& id, std::optional<std::string> map, const std::string& name) {
    JSON object = {{"id", id}, {"name", name}, {"type", "cafe"}, {"x", 10}, {"y", 20}};
    if (map) object["map"] = *map;
    return object;
}

class SpotlightIndexing : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    // The count covers the whole shared index, not one pass. The tests wait for absolute numbers,
    // so those that index without deletion need an index that starts empty.
    std::size_t indexed() { return searchindex::SearchableIndex::defaultSearchableIndex()->itemCount(); }
};

TEST_F(SpotlightIndexing, IndexesEveryPageOfEveryLocation) {
    server.reply(
        "GET", "/api/locations/L1/placemarks",
        Reply{.body = JSON{{"results", {placemark("p1", "m1", "Blue Cafe"), placemark("p2", std::nullopt, "Lost")}},
                           {"next", server.baseURL() + "api/locations/L1/placemarks?page=2"}}
                          .dump()});
    // The query selects the page: the first request carries none and gets an absolute link to page
    // 2, whose answer has no "next" and so ends the location.
    server.on("GET", "/api/locations/L1/placemarks", [&](const testsupport::RecordedRequest& request) {
        if (request.query == "page=2")
            return Reply{.body = JSON{{"results", {placemark("p3", "m2", "Green Bakery")}}}.dump()};
        return Reply{.body =
                         JSON{{"results", {placemark("p1", "m1", "Blue Cafe"), placemark("p2", std::nullopt, "Lost")}},
                              {"next", server.baseURL() + "api/locations/L1/placemarks?page=2"}}
                             .dump()};
    });
    // One location fails outright, which must not cost the other its placemarks.
    server.reply("GET", "/api/locations/L2/placemarks", Reply{.status = 404, .body = R"({"detail": "gone"})"});

    OVConfig config;
    config.setSpotlightConfiguration(
        OVDSpotlightConfiguration::spotlightConfigurationWithLocationIDs({"L1", "L2"}, true));
    // Of the three placemarks served, p1 and p3 count; p2 has no map and stays out.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return indexed() == 2; }));
    auto found = searchindex::SearchableIndex::defaultSearchableIndex()->search("bakery");
    ASSERT_EQ(found.size(), 1u);
    // Two pages of L1 and one request for L2: the 404 is not tried again.
    EXPECT_EQ(server.requestCount(), 3u);

    // The static call raises on null, while the setter below accepts it.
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
    // Both requests must have reached the server first, or the operation count below could be 1
    // before the second fetch was even queued.
    server.waitForRequests(2);
    // Only the held fetch is left running.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return requestManager()->operationQueue()->operationCount() == 1; }));
    requestManager()->cancelAllOperations();
    // Only p9 from the fast location is there to index. The gate is still closed, so the slow
    // reply cannot be what ends the pass.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return indexed() == 1; }))
        << "the pass indexes what it has once the cancelled fetch reports";
    // Lets the server finish the reply it is still holding.
    gate->open();
}

// A location whose page links to itself is read once: its placemarks are
// indexed once and the pass finishes.
TEST_F(SpotlightIndexing, APageLinkingToItselfIsReadOnce) {
    // Atomic because the server's handler counts while the test runs.
    std::atomic<int> served{0};
    server.on("GET", "/api/locations/Loop/placemarks", [&](const testsupport::RecordedRequest&) {
        ++served;
        return Reply{.body = JSON{{"results", {placemark("p1", "m1", "Round Hall")}},
                                  {"next", server.baseURL() + "api/locations/Loop/placemarks"}}
                                 .dump()};
    });
    // Has to exist before the pass starts to catch its messages.
    testsupport::LogCapture log;
    OVConfig::indexDataForSpotlightConfiguration(
        OVDSpotlightConfiguration::spotlightConfigurationWithLocationIDs({"Loop"}, false));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return indexed() == 1; }, std::chrono::seconds(60)))
        << "the pass did not finish";
    EXPECT_EQ(served.load(), 1);
    EXPECT_EQ(log.countContaining("Reading no more placemarks to index"), 1u);
}

// A page of a location's placemarks longer than a page may be
// (OVEditorRequestManager::kMaximumListPageBytes), here 5 MB, is refused as
// it arrives: the pass indexes the pages before it and finishes.
TEST_F(SpotlightIndexing, APageLongerThanAPageOfPlacemarksIsRefusedUnread) {
    // 50 rows with 100,000 characters of description each make 5,000,000 bytes before the other
    // fields.
    JSON large = JSON::array();
    for (int id = 1; id <= 50; ++id) {
        JSON row = placemark("big" + std::to_string(id), "m1", "Big Hall");
        row["description"] = std::string(100'000, 'x');
        large.push_back(std::move(row));
    }
    server.on("GET", "/api/locations/Big/placemarks",
              [&, large = JSON{{"results", large}}.dump()](const testsupport::RecordedRequest& request) {
                  if (request.query == "page=2") return Reply{.body = large};
                  return Reply{.body = JSON{{"results", {placemark("p1", "m1", "Small Hall")}},
                                            {"next", server.baseURL() + "api/locations/Big/placemarks?page=2"}}
                                           .dump()};
              });
    testsupport::LogCapture log;
    OVConfig::indexDataForSpotlightConfiguration(
        OVDSpotlightConfiguration::spotlightConfigurationWithLocationIDs({"Big"}, false));
    // Waits for anything at all rather than exactly one item, so that if the large page were
    // indexed too, the count check below would show it instead of a timeout.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return indexed() > 0; }, std::chrono::seconds(60)))
        << "the pass did not finish";
    EXPECT_EQ(indexed(), 1u) << "the large page was read";
    EXPECT_EQ(server.requestCount(), 2u);
    // The refused page is reported as one failed request, and the request count above shows it is
    // not fetched again.
    EXPECT_EQ(log.countContaining("Request Failed"), 1u);
}

TEST(SpotlightConfigurationRecord, CopyAndDescription) {
    auto record = OVDSpotlightConfiguration::spotlightConfigurationWithLocationIDs({"a", "b"}, true);
    auto copy = record->copy();
    // Changing the copy must leave the list of the original record alone.
    copy->setLocationIDs({"c"});
    EXPECT_EQ(record->locationIDs(), (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(record->description().find("deleteIndexedData: YES"), std::string::npos);
}

} // namespace
