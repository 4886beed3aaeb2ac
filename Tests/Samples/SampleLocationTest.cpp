// The sample location as the kit reads it: maps, buildings, placemarks,
// server search and nearby search, each through the kit's own requests to
// the sample editor service on loopback.

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/Model/OVPlacemarkRequest.h"
#include "Classes/Core/Model/OVPlacemarkResponse.h"
#include "Classes/Core/Model/OVPlacemarkResult.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Live/OVTag.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace {

using foundation::JSON;

// The kind restriction the search sheet puts before the user's query.
const std::string kKinds = "(kind:placemark OR (kind:assetbeacon AND NOT is_control_tag:true))";

// The user's text as a search must put it after the kinds: in parentheses
// when its own parentheses and quotes are balanced, else as one phrase, so
// that nothing in it reaches out of its place (a balanced pair such as
// "x) OR (y" would close the kinds' AND and open a wider OR).
std::string enclosed(const std::string& text) {
    // The depth counts open parentheses outside quotes, and balanced goes false for good once a
    // closing one comes before its opening one. In "x) OR (y" the first ")" takes depth to -1; the
    // later "(" brings it back to 0, but balanced stays false, so the text becomes a phrase.
    int depth = 0;
    bool quoted = false, balanced = true;
    for (char c : text) {
        // A quote only flips the flag, and the parentheses between two quotes are plain text that
        // leaves the depth alone.
        if (c == '"') quoted = !quoted;
        else if (!quoted && c == '(') ++depth;
        else if (!quoted && c == ')' && --depth < 0) balanced = false;
    }
    // Each test catches a case the others let through: balanced a close before its open, depth an
    // open never closed as in "(x OR y", and quoted a quote left open.
    if (balanced && depth == 0 && !quoted) return "(" + text + ")";
    std::string phrase;
    // The user's own quotes are dropped because one of them would end the phrase early and let the
    // rest be read as operators and fields.
    for (char c : text)
        if (c != '"') phrase += c;
    return "\"" + phrase + "\"";
}

class SampleLocation : public ::testing::Test {
protected:
    // The members are built before this body runs, so the directory's path and the service's base
    // URL are already there to use. The reset comes before configure, so that each test sets the
    // kit up anew.
    SampleLocation() {
        testsupport::useKitResources();
        foundation::Container::setRootPath(container.file("container"));
        Orvane::resetForTesting();
        Orvane::configure(std::make_shared<OVConfig>());
        OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL()));
    }
    // This body runs before the members are destroyed, so the container's root path is turned away
    // from the temporary directory while that directory still exists.
    ~SampleLocation() override {
        Orvane::resetForTesting();
        foundation::Container::setRootPath("");
    }

    // The location's identifier is the same "venue-1" that the search paths and the map keys below
    // spell out; they have to agree for the answers to match.
    static OVEditorKeyPtr app() { return OVEditorKey::keyWithIdentifier(std::string("venue-1")); }
    static OVEditorKeyPtr map(const std::string& identifier) {
        return OVEditorKey::keyForMap(identifier, std::string("venue-1"));
    }
    // Runs the main run loop until the condition holds. The fatal assertion leaves only this
    // function, so a caller goes on after a timeout and has to check what it got.
    static void waitFor(const std::function<bool()>& done) {
        ASSERT_TRUE(foundation::RunLoop::main().runUntil(done)) << "timed out";
    }

    // GET through the shared request manager: the decoded body, or the error.
    struct Answer {
        // Stays null when the answer carried no JSON, so tests assert it before they read from it.
        std::shared_ptr<const JSON> body;
        std::optional<foundation::Data> data; // a body that is no JSON
        foundation::ErrorPtr error;
    };
    // Makes an asynchronous request look synchronous by running the main run loop until the
    // completion handler has come. The encoding decides where the content lands: the tests ask for
    // JSON and read body, or ask for an image and read data.
    Answer get(const std::string& path, const JSON& parameters, OVResponseEncoding accept = OVResponseEncodingJSON) {
        Answer answer;
        bool done = false;
        const auto manager = OVEditorRequestManager::manager();
        manager->sendRequest(
            manager->GET(path, &parameters, accept),
            [&](const OVResponseObject& object, const net::URLResponsePtr&, const foundation::ErrorPtr& e) {
                // The response object is only lent to the handler, so its JSON and data are copied
                // into the answer.
                if (object.json()) answer.body = std::make_shared<const JSON>(*object.json());
                if (object.data()) answer.data = *object.data();
                answer.error = e;
                done = true;
            });
        waitFor([&] { return done; });
        return answer;
    }

    // Every placemark of a request, following its next pages.
    std::vector<OVPlacemarkPtr> allPages(OVPlacemarkRequestPtr request, int* pages) {
        std::vector<OVPlacemarkPtr> placemarks;
        *pages = 0;
        // The request is replaced by the page's next one, and a null next page ends the loop.
        while (request) {
            OVPlacemarkResponsePtr page;
            bool done = false;
            request->startWithCompletionHandler([&](const auto& response, const foundation::ErrorPtr& error) {
                // An error is recorded as a failure without stopping the test; the missing page
                // then ends the loop below.
                EXPECT_FALSE(error);
                page = response, done = true;
            });
            waitFor([&] { return done; });
            // A failed request leaves no page, and asking it for placemarks would dereference
            // null. The page count therefore holds only the pages that arrived.
            if (!page) break;
            ++*pages;
            for (const auto& placemark : page->getPlacemarks()) placemarks.push_back(placemark);
            request = page->nextPage();
        }
        return placemarks;
    }

    // Declared before the service, so the directory is made first and removed last, after the
    // service has gone.
    testsupport::TemporaryDirectory container;
    samples::SampleEditorService service;
};

TEST_F(SampleLocation, MapsComeInTwoBuildingsAndAFloorPlanEach) {
    std::vector<OVMapPtr> maps;
    bool done = false;
    OVMap::getMapsForApp(
        app(), std::nullopt,
        [&](const std::vector<OVMapPtr>& page, const std::optional<net::URL>& next) {
            maps = page, done = true;
            // With no next page, the three maps counted below are the whole list and not just its
            // first part.
            EXPECT_FALSE(next);
        },
        [&](const foundation::ErrorPtr& error) { ADD_FAILURE() << error->localizedDescription(), done = true; });
    waitFor([&] { return done; });
    ASSERT_EQ(maps.size(), 3u);
    // The set folds floors of one building into one name: three maps give two names, because the
    // main building has two floors.
    std::set<std::string> buildings;
    for (const auto& m : maps) buildings.insert(m->formattedGroupName());
    EXPECT_EQ(buildings, (std::set<std::string>{"Annex", "Main building"}));

    std::vector<OVMapPtr> floors;
    // The flag is still true from the first request; without this the wait below would return at
    // once, with floors empty.
    done = false;
    OVMap::getMapGroup(
        OVEditorKey::keyWithIdentifier(std::string("main"), app()),
        [&](const std::vector<OVMapPtr>& group) { floors = group, done = true; },
        [&](const foundation::ErrorPtr& error) { ADD_FAILURE() << error->localizedDescription(), done = true; });
    waitFor([&] { return done; });
    // The order of the group matters to the lines below: the ground floor comes first at level 0,
    // then the first floor at level 1.
    ASSERT_EQ(floors.size(), 2u);
    EXPECT_EQ(*floors[0]->name(), "Ground floor");
    EXPECT_EQ(floors[1]->level(), 1);
    EXPECT_EQ(floors[1]->unitsPerMeter(), 10);
    // Each map's plan is there, and the first floor's is its own.
    for (const auto& floor : floors) {
        ASSERT_TRUE(floor->svgURL());
        // The map gives an absolute URL, which goes through the same request manager with no
        // parameters. The image encoding makes the SVG arrive as raw data.
        const Answer plan = get(floor->svgURL()->absoluteString(), JSON::object(), OVResponseEncodingImage);
        ASSERT_TRUE(plan.data);
        const std::string svg = plan.data->toString();
        // The angle brackets make the search match a label drawn in the plan, as the whole text of
        // an element. A plan served for the wrong floor lacks the expected room.
        EXPECT_NE(svg.find(floor->level() == 0 ? ">Kitchen<" : ">Library<"), std::string::npos);
    }
}

TEST_F(SampleLocation, PlacemarksOfAMapAndOfTheLocationComePageByPage) {
    int pages = 0;
    // Sixteen placemarks fit in one page of 25, so there is no second request.
    const auto upstairs = allPages(std::make_shared<OVPlacemarkRequest>(app(), std::nullopt, map("floor-2")), &pages);
    EXPECT_EQ(pages, 1);
    ASSERT_EQ(upstairs.size(), 16u);
    for (const auto& placemark : upstairs) {
        // The parent of a placemark's key is its map, which shows that the map filter was kept.
        EXPECT_EQ(placemark->key()->parent()->identifier(), "floor-2");
        EXPECT_FALSE(placemark->name().empty());
        EXPECT_GT(placemark->point().x, 0);
    }

    // A null map key asks for the whole location. Two pages of at most 25 mean between 26 and 50
    // placemarks in all.
    const auto everything = allPages(std::make_shared<OVPlacemarkRequest>(app(), std::nullopt, nullptr), &pages);
    EXPECT_EQ(pages, 2) << "25 to a page";
    EXPECT_EQ(everything.size(), service.building().placemarks().size());
    // The total alone would miss a placemark repeated on the second page in place of another one;
    // the set would then be smaller than the list.
    std::set<std::string> identifiers;
    for (const auto& placemark : everything) identifiers.insert(placemark->key()->identifier());
    EXPECT_EQ(identifiers.size(), everything.size()) << "no placemark twice";

    auto cafes = std::make_shared<OVPlacemarkRequest>(app(), std::nullopt, nullptr);
    // The filter narrows the whole location to one type, which a single placemark has.
    cafes->setFilter(OVQueryFilter::filterWithField("type", "cafe"));
    const auto cafe = allPages(cafes, &pages);
    ASSERT_EQ(cafe.size(), 1u);
    EXPECT_EQ(cafe[0]->name(), "Café");
    ASSERT_TRUE(cafe[0]->imageURL());
    const Answer picture = get(cafe[0]->imageURL()->absoluteString(), JSON::object(), OVResponseEncodingImage);
    ASSERT_FALSE(picture.error);
    ASSERT_TRUE(picture.data);
    // Decoding the bytes proves that the URL leads to a real picture, and the width that it came
    // at its full size.
    const auto image = graphics::Image::fromData(*picture.data);
    ASSERT_TRUE(image) << "a PNG";
    EXPECT_EQ(image->size().width, 640);
}

// Hits of a search, as the search turns them into models.
struct Hits {
    std::vector<OVPlacemarkPtr> placemarks;
    std::vector<OVTagPtr> tags;
    std::vector<OVMapPtr> maps;
    std::set<std::string> kinds;
    bool controlTag = false;
};

// Sorts the raw results by kind and builds the kit's model for placemarks, beacons and maps. A
// missing field reads as empty or false, while a body without "results" throws and so fails the
// test.
Hits hitsOf(const JSON& body) {
    Hits hits;
    for (const JSON& result : body.at("results")) {
        const std::string kind = result.value("kind", "");
        hits.kinds.insert(kind);
        // One control tag among the results is enough to set the flag, and later results cannot
        // clear it.
        hits.controlTag |= result.value("is_control_tag", false);
        if (kind == "placemark")
            hits.placemarks.push_back(OVPlacemark::placemarkWithJSON(
                result, OVEditorKey::keyForMap(result.value("map_id", ""), std::string("venue-1"))));
        if (kind == "assetbeacon") hits.tags.push_back(OVTag::tagWithJSON(result));
        if (kind == "map")
            hits.maps.push_back(OVMap::mapWithJSON(result, OVEditorKey::keyWithIdentifier(std::string("venue-1"))));
    }
    return hits;
}

TEST_F(SampleLocation, ServerSearchSpeaksTheQueryLanguage) {
    const std::string path = "api/locations/venue-1/search";
    // The page size of 20 is above the seven hits expected, so the count is not cut short by
    // paging.
    const Answer toilets = get(path, {{"q", kKinds + " AND (toilet)"}, {"page_size", 20}});
    ASSERT_TRUE(toilets.body);
    const Hits found = hitsOf(*toilets.body);
    EXPECT_EQ(found.placemarks.size(), 7u);
    EXPECT_TRUE(found.tags.empty());

    // The kinds let through a beacon that is no control tag, so one found by its mac comes back as
    // a tag model.
    const Answer byMac = get(path, {{"q", kKinds + " AND (mac:AC233F000004)"}});
    ASSERT_TRUE(byMac.body);
    const Hits projector = hitsOf(*byMac.body);
    ASSERT_EQ(projector.tags.size(), 1u);
    EXPECT_EQ(projector.tags[0]->mac(), "AC233F000004");

    // Maps are outside the kinds of the search sheet, so this query names its own kind instead of
    // using them.
    const Answer floors = get(path, {{"q", "kind:map AND (first OR annex)"}});
    ASSERT_TRUE(floors.body);
    EXPECT_EQ(hitsOf(*floors.body).maps.size(), 2u);

    // The parentheses keep both identifiers under the kinds. AND binds before OR, so without them
    // id:113 would stand alone and match a document of whatever kind.
    const Answer one = get(path, {{"q", kKinds + " AND (id:204 OR id:113)"}});
    ASSERT_TRUE(one.body);
    EXPECT_EQ(hitsOf(*one.body).placemarks.size(), 2u);
}

TEST_F(SampleLocation, HostileQueryTextNeverWidensTheSearch) {
    // The user's text in its place: the server answers an error or hits
    // within the kinds, never a control tag or a map.
    const char* const hostile[] = {
        "x OR is_control_tag:true",     "x) OR (is_control_tag:true",    "(x OR y",  "\"is_control_tag:true",
        "NOT kind:placemark",           "x OR NOT is_control_tag:false", "secret:1", "AND OR",
        "\"x OR is_control_tag:true\"",
    };
    for (const char* text : hostile) {
        // The text "x OR is_control_tag:true" is sent as "(x OR is_control_tag:true)" after the
        // kinds' AND, so a control tag that fits the right side still fails the left.
        const Answer answer = get("api/locations/venue-1/search", {{"q", kKinds + " AND " + enclosed(text)}});
        if (answer.error) continue; // refused: fine
        ASSERT_TRUE(answer.body) << text;
        const Hits hits = hitsOf(*answer.body);
        EXPECT_FALSE(hits.controlTag) << text;
        EXPECT_TRUE(hits.maps.empty()) << text;
    }
    // Refusals carry the server's reason.
    const Answer unbalanced = get("api/locations/venue-1/search", {{"q", "(x OR y"}});
    ASSERT_TRUE(unbalanced.error);
}

TEST_F(SampleLocation, NearbySearchOrdersByTheWayThereAndHonoursAccessibility) {
    // From the meeting room (5, 4 m) on the ground floor.
    const JSON from = {{"appid", "venue-1"}, {"point", "50.000000,40.000000"}, {"map_id", "floor-1"}};
    // The point is in map units: at 10 units to the metre, 50 and 40 are the 5 and 4 metres named
    // above.
    JSON query = from;
    query["q"] = "toilet";
    query["limit"] = 4;
    const Answer toilets = get("api/search/local", query);
    ASSERT_TRUE(toilets.body);
    const auto page = OVPlacemarkResponse::placemarkResponseWithJSON(*toilets.body, app());
    ASSERT_EQ(page->results().size(), 4u);
    EXPECT_TRUE(page->nextPage()) << "six toilets in the main building, four to a page";
    // Neighbours are compared in pairs, three for four results, and equal times are allowed.
    for (std::size_t i = 1; i < page->results().size(); ++i)
        EXPECT_LE(page->results()[i - 1]->expectedTravelTime(), page->results()[i]->expectedTravelTime());
    // The nearest toilet is on the walker's own floor, since one upstairs also costs the climb.
    EXPECT_EQ(page->results()[0]->placemark()->key()->parent()->identifier(), "floor-1");

    // The café upstairs: by the stairs at the west end, or by the lift.
    JSON cafe = from;
    cafe["q"] = "café";
    const Answer walking = get("api/search/local", cafe);
    // Only the transport type differs between the two requests, so a longer time can come only
    // from the route.
    cafe["transport_type"] = "accessible";
    const Answer accessible = get("api/search/local", cafe);
    ASSERT_TRUE(walking.body && accessible.body);
    const auto byStairs = OVPlacemarkResponse::placemarkResponseWithJSON(*walking.body, app());
    const auto byLift = OVPlacemarkResponse::placemarkResponseWithJSON(*accessible.body, app());
    ASSERT_EQ(byStairs->results().size(), 1u);
    ASSERT_EQ(byLift->results().size(), 1u);
    EXPECT_GT(byLift->results()[0]->expectedTravelTime(), byStairs->results()[0]->expectedTravelTime());
    EXPECT_GT(byStairs->results()[0]->distance(), 0);

    // The start search needs no point, and the beginning of a word is enough: "lib" finds the
    // library.
    const Answer starting = get("api/search/start", {{"appid", "venue-1"}, {"q", "lib"}});
    ASSERT_TRUE(starting.body);
    const auto libraries = OVPlacemarkResponse::placemarkResponseWithJSON(*starting.body, app());
    ASSERT_EQ(libraries->results().size(), 1u);
    EXPECT_EQ(libraries->results()[0]->placemark()->name(), "Library");

    // The nearby search has to know where the way starts, so without a point it answers with an
    // error.
    EXPECT_TRUE(get("api/search/local", {{"appid", "venue-1"}, {"q", "café"}}).error) << "no point";
}

} // namespace
