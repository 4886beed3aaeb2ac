/*
 * Sends directions requests to a sample service and compares the query it receives with the
 * parameters expected for each kind of start and destination. The tests that send go through a
 * fixture helper, which starts the request, waits for either callback and hands back the parsed
 * query, leaving the answer in shared fields. Further tests cover the ends a request records once
 * sent, a failure that comes before sending, and the middleware left after repeated sends. The
 * last two need no service: they check what a copy shares and which exceptions missing arguments
 * raise.
 */
#include "Classes/Directions/OVDirectionsRequest.h"
#include "Classes/Core/REST/OVTokenAuthMiddleware.h"
#include "Platform/Foundation/Exception.h"
#include "Samples/EditorService/DirectionsEndpoint.h"
#include "Tests/Classes/Directions/DirectionsTestSupport.h"
#include "Tests/Classes/Directions/SampleServiceFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>

using directionstests::appKey;
using directionstests::mapKey;
using directionstests::Walker;
using foundation::JSON;

namespace {

OVEditorKeyPtr placemark(const char* identifier) {
    return OVEditorKey::keyForPlacemark(std::string(identifier), mapKey());
}

// The outcome of the latest send() stays in `reply` or `error`, so a test has to read them before
// it sends again.
class DirectionsRequestTest : public directionstests::SampleServiceFixture {
protected:
    // The transport type is left unset here; cases that need one set it on the returned request.
    OVDirectionsRequestPtr request(OVDirectionsSourcePtr source, OVDirectionsDestinationPtr destination) {
        auto r = std::make_shared<OVDirectionsRequest>();
        r->setApp(appKey());
        r->setSource(std::move(source));
        r->setDestination(std::move(destination));
        return r;
    }
    // Builds and waits for the answer; the query the service received.
    std::map<std::string, std::string> send(const OVDirectionsRequestPtr& r, const OVLocationPtr& user = nullptr) {
        bool answered = false;
        // Without these resets, a request sent after a failed one would still show the earlier
        // error beside its own reply.
        reply.reset();
        error.reset();
        const auto operation = r->buildRequest(
            user,
            [&](const JSON& json) {
                // The assignment copies the JSON, so a test can read it after the callback has
                // returned.
                reply = json;
                answered = true;
            },
            [&](const foundation::ErrorPtr& e) {
                error = e;
                answered = true;
            });
        // A null operation means nothing was sent, as with the moving end on no map further down.
        EXPECT_NE(operation, nullptr);
        // Both callbacks set the flag, so an error ends the wait just as a reply does. Tests that
        // look only at the query need not care which one came.
        waitFor([&] { return answered; });
        // Parsing into a map makes the comparison independent of the order in which the parameters
        // were written.
        return samples::DirectionsEndpoint::parseQuery(lastDirectionsQuery());
    }

    std::optional<JSON> reply;
    foundation::ErrorPtr error;
};

TEST_F(DirectionsRequestTest, TheQueryNamesEachEndInItsForm) {
    const auto walker = std::make_shared<Walker>(mapKey(), graphics::Point{300, 100});
    auto user = std::make_shared<OVLocation>();
    user->setMapKey(mapKey());
    user->setPoint({20, 100});
    using Query = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        // Each request is built inside the loop, just before it is sent, and not while the table
        // is set up.
        std::function<OVDirectionsRequestPtr()> make;
        OVLocationPtr user;
        Query expected; // besides "ga_client_id"
    };
    // Points are written as x,y with six decimals, so {12.5, 30} becomes "12.500000,30.000000".
    // Several placemarks are joined by commas in the order given.
    const Case cases[] = {
        {"placemark to map point",
         [&] {
             return request(OVDirectionsSource::sourceWithPlacemarkKey(placemark("p1")),
                            OVDirectionsDestination::destinationWithMapKey(mapKey(), {12.5, 30}));
         },
         nullptr,
         {{"from_placemark_id", "p1"}, {"to_map_id", "floor-1"}, {"to_point", "12.500000,30.000000"}}},
        {"two placemarks",
         [&] {
             return request(OVDirectionsSource::sourceWithPlacemarkKey(placemark("p1")),
                            OVDirectionsDestination::destinationWithPlacemarkKeys(
                                std::vector<OVEditorKeyPtr>{placemark("a"), placemark("b")}));
         },
         nullptr,
         {{"from_placemark_id", "p1"}, {"to_placemark_ids", "a,b"}}},
        {"a placemark type; the current location without one sends no start",
         [&] {
             return request(OVDirectionsSource::sourceWithCurrentLocation(),
                            OVDirectionsDestination::destinationWithPlacemarkType("restroom"));
         },
         nullptr,
         {{"to_placemark_type", "restroom"}}},
        {"the current location, a moving end that also has a map point",
         [&] {
             auto destination = OVDirectionsDestination::destinationWithMovingAnnotation(walker);
             // The walker stands on floor-1 while this key says floor-2. The expected "to_map_id"
             // is floor-1, so the annotation's own position wins over the map key set on the
             // destination.
             destination->setMapKey(mapKey("floor-2"));
             return request(OVDirectionsSource::sourceWithCurrentLocation(), destination);
         },
         user,
         {{"from_map_id", "floor-1"},
          {"from_point", "20.000000,100.000000"},
          {"to_map_id", "floor-1"},
          {"to_point", "300.000000,100.000000"}}},
        {"accessible paths",
         [&] {
             auto r = request(OVDirectionsSource::sourceWithMapKey(mapKey(), {20, 100}),
                              OVDirectionsDestination::destinationWithMapKey(mapKey(), {300, 100}));
             r->setTransportType(OVDirectionsTransportTypeAccessible);
             return r;
         },
         nullptr,
         {{"from_map_id", "floor-1"},
          {"from_point", "20.000000,100.000000"},
          {"to_map_id", "floor-1"},
          {"to_point", "300.000000,100.000000"},
          {"transport_type", "accessible"}}},
        {"any way of travel sends none",
         [&] {
             auto r = request(OVDirectionsSource::sourceWithMapKey(mapKey(), {20, 100}),
                              OVDirectionsDestination::destinationWithMapKey(mapKey(), {300, 100}));
             // The same ends as in the case before, so the missing "transport_type" can only come
             // from this value.
             r->setTransportType(OVDirectionsTransportTypeAny);
             return r;
         },
         nullptr,
         {{"from_map_id", "floor-1"},
          {"from_point", "20.000000,100.000000"},
          {"to_map_id", "floor-1"},
          {"to_point", "300.000000,100.000000"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Query query = send(c.make(), c.user);
        // erase() returns the number of entries removed, so this line both proves that the
        // parameter was sent and takes it out before the comparison.
        EXPECT_EQ(query.erase("ga_client_id"), 1u);
        // Whole maps are compared, so an extra parameter fails the case just as a missing one
        // does.
        EXPECT_EQ(query, c.expected);
    }
}

TEST_F(DirectionsRequestTest, RemembersTheEndsItSentAndGetsARoute) {
    auto r = request(OVDirectionsSource::sourceWithPlacemarkKey(placemark("p1")),
                     OVDirectionsDestination::destinationWithMapKey(mapKey(), {300, 100}));
    // A placemark start has no map point, so the recorded source stays a null key and a default
    // point. The ends are recorded even though the service answers with an error.
    send(r);
    EXPECT_EQ(r->sourceMapKey(), nullptr);
    EXPECT_EQ(r->sourcePoint(), graphics::Point{});
    EXPECT_TRUE(r->destinationMapKey()->isEqualToKey(mapKey()));
    EXPECT_EQ(r->destinationPoint(), (graphics::Point{300, 100}));
    ASSERT_NE(error, nullptr) << "the sample service routes between map points only";

    // Only the start changes; the destination set above is used again. The second send must then
    // replace the null source key recorded by the first.
    r->setSource(OVDirectionsSource::sourceWithMapKey(mapKey(), {20, 100}));
    send(r);
    ASSERT_TRUE(reply) << (error ? error->description() : "");
    EXPECT_EQ((*reply)["routes"].size(), 1u);
    EXPECT_TRUE(r->sourceMapKey()->isEqualToKey(mapKey()));
}

TEST_F(DirectionsRequestTest, AMovingEndOnNoMapSendsNothingAndFailsLater) {
    const auto lost = std::make_shared<Walker>(nullptr, graphics::Point{1, 2});
    auto r = request(OVDirectionsSource::sourceWithMapKey(mapKey(), {20, 100}),
                     OVDirectionsDestination::destinationWithMapKey(mapKey(), {300, 100}));
    // This valid send records {300, 100} as the destination and brings the service's request count
    // to 1, which the checks at the end rely on.
    send(r);
    r->setDestination(OVDirectionsDestination::destinationWithMovingAnnotation(lost));
    foundation::ErrorPtr failure;
    // No operation comes back, and the error arrives through the callback only once the main queue
    // is pumped.
    EXPECT_EQ(r->buildRequest(nullptr, nullptr, [&](const foundation::ErrorPtr& e) { failure = e; }), nullptr);
    EXPECT_EQ(failure, nullptr) << "not before the next main-queue turn";
    pump();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->code(), 2002);
    // The count is still the 1 from the first send, so the failed build never reached the service.
    EXPECT_EQ(directionsRequestCount(), 1u);
    EXPECT_EQ(r->destinationPoint(), (graphics::Point{300, 100})) << "the ends sent before stay";
}

TEST_F(DirectionsRequestTest, TheTokenMiddlewareIsAddedOnce) {
    auto r = request(OVDirectionsSource::sourceWithMapKey(mapKey(), {20, 100}),
                     OVDirectionsDestination::destinationWithMapKey(mapKey(), {300, 100}));
    // The same request goes out twice. If each send added the middleware again, the lookup by
    // identifier would find two.
    send(r);
    send(r);
    EXPECT_EQ(OVEditorRequestManager::manager()->middlewareForIdentifier(OVTokenAuthMiddleware::kIdentifier).size(),
              1u);
}

TEST(OVDirectionsRequest, ACopySharesTheEndsButNotTheTransportType) {
    auto r = std::make_shared<OVDirectionsRequest>();
    r->setApp(appKey());
    r->setSource(OVDirectionsSource::sourceWithCurrentLocation());
    r->setDestination(OVDirectionsDestination::destinationWithMapKey(mapKey(), {1, 2}));
    // Records a sent destination by hand, so the copy's destinationPoint() can be checked without
    // sending anything.
    r->setSentDestination(mapKey(), {1, 2});
    const auto copy = r->copy();
    copy->setTransportType(OVDirectionsTransportTypeAccessible);
    EXPECT_EQ(r->transportType(), OVDirectionsTransportTypeNotSet);
    // Source and destination are the same objects in both requests, so changing an end through one
    // shows in the other. The app key is a separate but equal object.
    EXPECT_EQ(copy->source(), r->source());
    EXPECT_EQ(copy->destination(), r->destination());
    EXPECT_NE(copy->app(), r->app());
    EXPECT_TRUE(copy->app()->isEqualToKey(r->app()));
    EXPECT_EQ(copy->destinationPoint(), (graphics::Point{1, 2}));
}

TEST(OVDirectionsRequest, FactoriesRefuseMissingArguments) {
    struct Case {
        std::function<void()> call;
        const char* reason;
    };
    // Reasons are compared word for word, and the wording differs between the two classes: "mapKey
    // must not be nil." for a source, "mapKey parameter must not be null." for a destination. A
    // missing list and an empty one give the same reason. The last two cases use ends built
    // without a factory, which throw when asked for their parameters.
    const Case cases[] = {
        {[] { OVDirectionsSource::sourceWithMovingAnnotation(nullptr); }, "Annotation must not be nil."},
        {[] { OVDirectionsSource::sourceWithPlacemarkKey(nullptr); }, "placemarkKey must not be nil."},
        {[] { OVDirectionsSource::sourceWithMapKey(nullptr, {}); }, "mapKey must not be nil."},
        {[] { OVDirectionsDestination::destinationWithMovingAnnotation(nullptr); }, "Annotation must not be nil."},
        {[] { OVDirectionsDestination::destinationWithPlacemarkKey(nullptr); }, "placemarkKey must not be nil."},
        {[] { OVDirectionsDestination::destinationWithPlacemarkKeys(std::nullopt); },
         "placemarkKeys parameter must not be nil or empty."},
        {[] { OVDirectionsDestination::destinationWithPlacemarkKeys(std::vector<OVEditorKeyPtr>{}); },
         "placemarkKeys parameter must not be nil or empty."},
        {[] { OVDirectionsDestination::destinationWithMapKey(nullptr, {}); }, "mapKey parameter must not be null."},
        {[] { OVDirectionsDestination::destinationWithPlacemarkType(""); },
         "placemarkType parameter must not be null or empty."},
        {[] { OVDirectionsSource().parametersWithUserLocation(nullptr, nullptr, nullptr, nullptr); }, "Missing source"},
        {[] { OVDirectionsDestination().parametersWithUserLocation(nullptr, nullptr, nullptr, nullptr); },
         "Missing destination"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached only when the call returns normally. It records the failure without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << "no exception: " << c.reason;
        } catch (const foundation::Exception& e) {
            EXPECT_EQ(e.name(), "Invalid Parameter");
            EXPECT_EQ(e.reason(), c.reason);
        }
    }
}

} // namespace
