#pragma once

#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/UUID.h"
#include "Samples/EditorService/AnalyticsCollectorEndpoint.h"
#include "Samples/EditorService/DirectionsEndpoint.h"
#include "Samples/EditorService/FloorPlanEndpoint.h"
#include "Samples/EditorService/LoopbackHTTPServer.h"
#include "Samples/EditorService/MeasurementProtocolEndpoint.h"
#include "Samples/EditorService/SharingEndpoint.h"
#include "Samples/WalkSimulator/SampleFloor.h"

#include <cstddef>
#include <string>
#include <vector>

namespace samples {

// The editor service of one application whose only map is the sample floor,
// on a loopback server: its client location data (the floor's beacons in
// map units), the floor's route graph, and three proximity campaigns.
//
// Three wall beacons, those of the meeting room (1), the open space (11) and
// the kitchen (4), also advertise under a proximity UUID (major
// ProximityMajor, minor their number), which makes them the application's
// proximity beacons. Their campaigns: "Welcome to the kitchen" (active:
// once the kitchen beacon's region is entered, when its signal reaches
// -75 dBm), "Desks in the open space" (on entering the open space beacon's
// region) and "Thanks for meeting with us" (on leaving the meeting room
// beacon's region). Every trigger is answered with a broadcast of the
// campaign's message. The map record and SVG floor plan of the floor are
// served too (FloorPlanEndpoint), and directions between two points of the
// floor come from its route graph (DirectionsEndpoint).
class SampleEditorService {
public:
    static constexpr double UnitsPerMeter = 10;
    static constexpr int BeaconMajor = 1;    // every beacon's minor is its number
    static constexpr int ProximityMajor = 2; // likewise under the proximity UUID

    explicit SampleEditorService(const SampleFloor& floor, std::string appIdentifier = "venue-1",
                                 std::string mapIdentifier = "floor-1");

    // "http://127.0.0.1:<port>/"
    std::string baseURL() const { return server_.baseURL(); }
    LoopbackHTTPServer& server() { return server_; }

    const std::string& appIdentifier() const { return appIdentifier_; }
    const std::string& mapIdentifier() const { return mapIdentifier_; }
    // The proximity UUID of the floor's location beacons.
    const foundation::UUID& beaconUUID() const { return beaconUUID_; }
    // The proximity UUID of the campaigns' beacons.
    const foundation::UUID& proximityUUID() const { return proximityUUID_; }
    // The numbers of the wall beacons that are proximity beacons too, ascending.
    std::vector<int> proximityBeaconNumbers() const;
    // The floor's map record and its SVG floor plan.
    const FloorPlanEndpoint& floorPlan() const { return floorPlan_; }
    // The analytics collector (base URL collector().baseURL()) and the
    // measurement-protocol endpoint (measurementProtocol().url()) on the
    // same server.
    AnalyticsCollectorEndpoint& collector() { return collector_; }
    MeasurementProtocolEndpoint& measurementProtocol() { return measurementProtocol_; }
    // The location-sharing accounts, friends and invites.
    SharingEndpoint& sharing() { return sharing_; }
    // The campaign trigger requests received so far.
    std::size_t triggerRequestCount() const;

    // The bodies of GET api/maps/client_location_data, of the floor's
    // GET api/locations/<app>/maps/<map>/routing, of
    // GET api/locations/<app>/campaigns and of GET api/beacons (every
    // proximity beacon, whichever were asked for).
    foundation::JSON clientLocationData() const;
    foundation::JSON routing() const;
    foundation::JSON campaigns() const;
    foundation::JSON beacons() const;

private:
    foundation::JSON proximityBeacons() const;
    const FloorBeacon& floorBeacon(int number) const;

    const SampleFloor& floor_;
    std::string appIdentifier_;
    std::string mapIdentifier_;
    foundation::UUID beaconUUID_;
    foundation::UUID proximityUUID_;
    DirectionsEndpoint directions_;
    LoopbackHTTPServer server_;
    FloorPlanEndpoint floorPlan_;
    AnalyticsCollectorEndpoint collector_{server_};
    MeasurementProtocolEndpoint measurementProtocol_{server_};
    SharingEndpoint sharing_{appIdentifier_};
};

} // namespace samples
