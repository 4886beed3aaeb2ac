// The map picker's coordinator against a loopback editor service: paging
// through an application's maps, grouping them by building, failing, and
// what a new key does.

#include "Classes/MapScreen/MapPicker/OVDMapPickerCoordinator.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/RunLoop.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using JSON = nlohmann::json;
using samples::Reply;

// What the coordinator told its delegate, in order.
struct Listener : OVDMapPickerCoordinatorDelegate {
    void mapPickerCoordinatorDidStartLoading(OVDMapPickerCoordinator& /*coordinator*/) override {
        events.push_back("start");
    }
    void mapPickerCoordinatorDidFinishLoadingWithError(OVDMapPickerCoordinator& /*coordinator*/,
                                                       const foundation::ErrorPtr& error) override {
        events.push_back(error ? "failed" : "finished");
    }
    std::vector<std::string> events;
};

class MapPickerCoordinatorTest : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    void SetUp() override {
        listener = std::make_shared<Listener>();
        coordinator = std::make_shared<OVDMapPickerCoordinator>();
        coordinator->setDelegate(listener);
    }
    static OVEditorKeyPtr mapOf(const std::string& app, const std::string& map = "1") {
        return OVEditorKey::keyForMap(map, app);
    }
    // The maps as a vector: a braced JSON of one element is that element
    // itself for some compilers and an array of it for others.
    std::string page(const std::vector<JSON>& maps, const std::string& next) const {
        return JSON{{"results", JSON(maps)}, {"next", next.empty() ? JSON() : JSON(server.baseURL() + next)}}.dump();
    }
    static JSON map(int id, const char* name, JSON group = nullptr, JSON groupName = nullptr, int level = 0) {
        return {{"id", id},       {"name", name}, {"group", group}, {"group_name", groupName},
                {"level", level}, {"width", 800}, {"height", 600}};
    }
    void waitForEnd() {
        ASSERT_TRUE(foundation::RunLoop::main().runUntil(
            [&] { return !listener->events.empty() && listener->events.back() != "start"; }, std::chrono::seconds(10)));
    }
    // Building name to the names of its floors, in the coordinator's order.
    std::map<std::string, std::vector<std::string>> groups() const {
        std::map<std::string, std::vector<std::string>> names;
        if (!coordinator->allMaps()) return names;
        for (const auto& [building, maps] : *coordinator->allMaps())
            for (const auto& floor : maps) names[building].push_back(floor->name().value_or(""));
        return names;
    }
    std::size_t requestsFor(const std::string& app) const {
        std::size_t count = 0;
        for (const auto& request : server.requests()) count += request.path == "/api/locations/" + app + "/maps";
        return count;
    }

    std::shared_ptr<Listener> listener;
    std::shared_ptr<OVDMapPickerCoordinator> coordinator;
};

// Three pages make one start, three requests and one finish; the groups hold
// every page's maps in server order, a building's key being its first map's.
TEST_F(MapPickerCoordinatorTest, PagesThroughEveryMapAndGroupsThemByBuilding) {
    server.on("GET", "/api/locations/7/maps", [this](const testsupport::RecordedRequest& request) {
        if (request.query.find("page=3") != std::string::npos)
            return Reply{.body = page({map(6, "N3", "40", "North Tower", 3), map(7, "Loose")}, "")};
        if (request.query.find("page=2") != std::string::npos)
            return Reply{.body = page({map(4, "Shed", "50"), map(5, "N1", "41", "North Tower", 1)},
                                      "api/locations/7/maps?page=3")};
        return Reply{.body = page({map(2, "N2", nullptr, "North Tower", 2), map(3, "A1", "30", "Annex")},
                                  "api/locations/7/maps?page=2")};
    });
    coordinator->setMapKey(mapOf("7"));
    waitForEnd();

    EXPECT_EQ(listener->events, (std::vector<std::string>{"start", "finished"}));
    EXPECT_EQ(requestsFor("7"), 3u);
    EXPECT_TRUE(coordinator->hasStarted());
    EXPECT_TRUE(coordinator->hasFinished());
    const std::map<std::string, std::vector<std::string>> expected{
        {"Annex", {"A1"}},
        {"North Tower", {"N2", "N1", "N3"}},
        {"Unnamed Building(50)", {"Shed"}},
        {"No Associated Building", {"Loose"}},
    };
    EXPECT_EQ(groups(), expected);
    const auto& keys = coordinator->groupKeyByName();
    ASSERT_TRUE(keys.contains("North Tower"));
    EXPECT_EQ(keys.at("North Tower")->identifier(), "41") << "the first map with a group key gives the building's";
    EXPECT_FALSE(keys.contains("No Associated Building"));

    coordinator->loadMaps();
    coordinator->setMapKey(mapOf("7", "2"));
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_EQ(requestsFor("7"), 3u) << "loaded once; another floor changes the key only";
    EXPECT_EQ(coordinator->mapKey()->identifier(), "2");
}

// A map list that links back to a page, or never ends, is read no further
// than its bounds and ends the load with the bound's error, the maps read
// within it kept. (The service gives up after 100 pages, so that a load
// without bounds ends too.)
TEST_F(MapPickerCoordinatorTest, AnEndlessMapListEndsTheLoadWithAnError) {
    for (const bool backToItself : {true, false}) {
        SCOPED_TRACE(backToItself ? "linking back" : "for ever");
        const std::string app = backToItself ? "7" : "8";
        std::atomic<int> served{0};
        server.on("GET", "/api/locations/" + app + "/maps", [&](const testsupport::RecordedRequest&) {
            const int number = ++served;
            const std::string next =
                "api/locations/" + app + "/maps?page=" + std::to_string(backToItself ? 2 : number + 1);
            return Reply{.body = page({map(number, "Floor")}, number < 100 ? next : "")};
        });
        auto loader = std::make_shared<OVDMapPickerCoordinator>(mapOf(app));
        auto heard = std::make_shared<Listener>();
        loader->setDelegate(heard);
        testsupport::LogCapture log;
        loader->loadMaps();
        ASSERT_TRUE(
            foundation::RunLoop::main().runUntil([&] { return heard->events.size() == 2; }, std::chrono::seconds(60)))
            << "the load did not end";
        foundation::RunLoop::main().runPendingTasks();
        EXPECT_EQ(heard->events.back(), "failed");
        EXPECT_EQ(served.load(), backToItself ? 2 : static_cast<int>(OVMap::kMaximumMapListPages));
        EXPECT_EQ(log.countContaining("Reading no more maps"), 1u);
        EXPECT_FALSE(loader->hasFinished());
        std::size_t kept = 0;
        for (const auto& [building, maps] : loader->allMaps().value_or(OVDMapsByGroupName{})) kept += maps.size();
        EXPECT_EQ(kept, static_cast<std::size_t>(served.load()));
    }
}

// A failed page ends the load with its error and keeps what came before; a
// failed coordinator never loads again. An empty first page finishes empty.
TEST_F(MapPickerCoordinatorTest, AFailedPageEndsTheLoadAndKeepsTheEarlierPages) {
    server.on("GET", "/api/locations/7/maps", [this](const testsupport::RecordedRequest& request) {
        if (request.query.find("page=2") != std::string::npos) return Reply{.body = "{\"results\": [tru"};
        return Reply{.body = page({map(2, "A1", "30", "Annex")}, "api/locations/7/maps?page=2")};
    });
    testsupport::LogCapture log;
    coordinator->setMapKey(mapOf("7"));
    waitForEnd();
    EXPECT_EQ(listener->events, (std::vector<std::string>{"start", "failed"}));
    EXPECT_EQ(log.countContaining("Error loading maps: "), 1u);
    EXPECT_FALSE(coordinator->hasFinished());
    EXPECT_EQ(groups(), (std::map<std::string, std::vector<std::string>>{{"Annex", {"A1"}}}));
    coordinator->loadMaps();
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_EQ(requestsFor("7"), 2u);

    server.reply("GET", "/api/locations/8/maps", Reply{.body = page({}, "")});
    auto empty = std::make_shared<OVDMapPickerCoordinator>(mapOf("8"));
    auto heard = std::make_shared<Listener>();
    empty->setDelegate(heard);
    empty->loadMaps();
    ASSERT_TRUE(
        foundation::RunLoop::main().runUntil([&] { return heard->events.size() == 2; }, std::chrono::seconds(10)));
    EXPECT_EQ(heard->events.back(), "finished");
    ASSERT_TRUE(empty->allMaps());
    EXPECT_TRUE(empty->allMaps()->empty());
}

// A key of another application drops the maps held, and those of a load
// still under way, and loads that application's maps.
TEST_F(MapPickerCoordinatorTest, AKeyOfAnotherApplicationLoadsThatApplicationsMaps) {
    auto gate = std::make_shared<samples::Gate>();
    server.reply("GET", "/api/locations/7/maps", Reply{.body = page({map(2, "Seven")}, ""), .holdUntil = gate});
    server.reply("GET", "/api/locations/8/maps", Reply{.body = page({map(3, "Eight")}, "")});
    coordinator->setMapKey(mapOf("7"));
    server.waitForRequests(1);
    coordinator->setMapKey(mapOf("8"));
    waitForEnd();
    gate->open();
    // The held page's completion keeps the coordinator until it has run.
    ASSERT_TRUE(
        foundation::RunLoop::main().runUntil([&] { return coordinator.use_count() == 1; }, std::chrono::seconds(10)));
    EXPECT_EQ(groups(), (std::map<std::string, std::vector<std::string>>{{"No Associated Building", {"Eight"}}}));

    // Once loaded too.
    server.reply("GET", "/api/locations/7/maps", Reply{.body = page({map(2, "Seven")}, "")});
    listener->events.clear();
    coordinator->setMapKey(mapOf("7"));
    waitForEnd();
    EXPECT_EQ(listener->events, (std::vector<std::string>{"start", "finished"}));
    EXPECT_EQ(groups(), (std::map<std::string, std::vector<std::string>>{{"No Associated Building", {"Seven"}}}));
}

TEST_F(MapPickerCoordinatorTest, ANullKeyIsAProgrammingError) {
    const auto reasonOf = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const foundation::Exception& exception) {
            return exception.name() + ": " + exception.reason();
        }
        return std::string("no exception");
    };
    EXPECT_EQ(reasonOf([] { OVDMapPickerCoordinator{nullptr}; }),
              "NSInternalInconsistencyException: map key should never be nil");
    EXPECT_EQ(reasonOf([&] { coordinator->setMapKey(nullptr); }),
              "NSInternalInconsistencyException: map key should never be nil");
    EXPECT_EQ(reasonOf([&] { coordinator->loadMapsWithNextURL(std::nullopt); }),
              "NSInternalInconsistencyException: the mapKey must be non nil!");
}

} // namespace
